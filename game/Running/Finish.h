#pragma once

#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"

namespace Running {

// The finish line's trigger: the first collider tagged "Player" that enters it completes
// the level. It publishes its transform to the level hub on creation.
class Finish : public Engine::Component {
public:
    bool Finished() const { return _finished; }

    void OnCreate() override;
    void OnTriggerEnter(Engine::Collider& other) override;

private:
    bool _finished = false;
};

} // namespace Running
