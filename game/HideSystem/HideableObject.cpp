#include "game/HideSystem/HideableObject.h"

#include "game/HideSystem/HideTrigger.h"

namespace HideSystem {

ENGINE_REGISTER_COMPONENT(HideableObject, "HideSystem.HideableObject",
                          "Scenery that fades out when a hide trigger reaches it (when it stands "
                          "between camera and character).")

void HideableObject::Hide() {
    // The trigger does not remember what it hid and calls again on every entry; a second
    // fade would only swap the materials once more.
    if (_hidden) {
        return;
    }
    _hidden = true;
    StartRoutine(HideTrigger::HideEffect(GetSceneObject()));
}

} // namespace HideSystem
