/*
 * Sends solid contacts and trigger entries through one check, Test, which tells LevelInfo when the
 * other object carries a Player component.
 */
#include "game/Running/DeadZone.h"

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "game/Shared/LevelInfo.h"
#include "game/Shared/Player.h"

namespace Running {

ENGINE_REGISTER_COMPONENT(DeadZone, "Running.DeadZone",
                          "A fail area: the player touching or entering it fails the level.")

void DeadZone::OnCreate() {
    // A missing collider is only logged; the component stays in place.
    if (GetComponent<Engine::Collider>() == nullptr) {
        Engine::Log::Warning("DeadZone has no collider on its object and will never be reached",
                             &GetSceneObject());
    }
}

void DeadZone::OnContactBegin(const Engine::ContactReport& contact) {
    Test(contact.other);
}

void DeadZone::OnTriggerEnter(Engine::Collider& other) {
    Test(&other.GetSceneObject());
}

void DeadZone::Test(const Engine::SceneObject* other) {
    // Only the object itself counts, not its parents or children.
    if (other != nullptr && other->GetComponent<Shared::Player>() != nullptr) {
        // Nothing here remembers an earlier hit, so a later contact or entry reports again.
        Shared::LevelInfo::DeadZoneReached(GetSceneObject());
    }
}

} // namespace Running
