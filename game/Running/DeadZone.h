#pragma once

#include "engine/core/Component.h"
#include "engine/physics/ContactReport.h"
#include "engine/scene/TypeRegistry.h"

namespace Running {

// A fail area: every contact or entry of the player character fails the level. Needs a
// collider (solid or trigger) on its own object.
class DeadZone : public Engine::Component {
public:
    void OnCreate() override;
    void OnContactBegin(const Engine::ContactReport& contact) override;
    void OnTriggerEnter(Engine::Collider& other) override;

private:
    void Test(const Engine::SceneObject* other);
};

} // namespace Running
