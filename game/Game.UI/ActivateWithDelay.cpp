/*
 * Switches its own object off on the first frame and has Activate switch it on again after
 * `_delay` seconds, called by the name registered in Reflect, so both strings must match.
 */
#include "game/Game.UI/ActivateWithDelay.h"

ENGINE_REGISTER_COMPONENT(ActivateWithDelay, "ActivateWithDelay",
                          "Keeps its element hidden for a while after it first becomes active.")

void ActivateWithDelay::Reflect(Engine::Fields<ActivateWithDelay>& f) {
    f.Field("_delay", &ActivateWithDelay::_delay);
    f.Operation("Activate", &ActivateWithDelay::Activate);
}

void ActivateWithDelay::OnFirstFrame() {
    GetSceneObject().SetActive(false);
    // A delayed call runs even though the object is now inactive.
    InvokeLater("Activate", _delay);
}

void ActivateWithDelay::Activate() {
    GetSceneObject().SetActive(true);
}
