#pragma once

#include "engine/core/Component.h"
#include "engine/physics/ContactEndListener.h"
#include "engine/physics/LayerMask.h"
#include "engine/scene/TypeRegistry.h"
#include "game/Running/Runner.h"

namespace Running {

// Put on a body part with a collider: tells the runner when a contact of the part with
// something on one of `_layers` begins and ends, so side obstacles narrow the corridor
// while they touch the part.
class RunnerPart : public Engine::Component, public Engine::ContactEndListener {
public:
    void OnContactBegin(const Engine::ContactReport& contact) override;
    void OnContactEnd(const Engine::ContactReport& contact) override;

    static void Reflect(Engine::Fields<RunnerPart>& f);

private:
    Engine::Ref<Runner> _runner;
    Engine::LayerMask _layers = Engine::LayerMask::Everything();
};

} // namespace Running
