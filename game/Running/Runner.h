#pragma once

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/physics/ContactReport.h"
#include "engine/scene/TypeRegistry.h"
#include "game/Running/ShiftChannel.h"

#include <cstdint>
#include <vector>

namespace Running {

// Where the contacts of the character's body parts come in. A contact that pushes against
// the direction of travel stops the runner (StoppedEvent); any other narrows the corridor
// with one block, which the end of that contact, and only that one, takes away again.
class Runner : public Engine::Component {
public:
    Engine::Event<Runner> StoppedEvent;

    void PartCollisionEnter(Engine::SceneObject& source, const Engine::ContactReport& collision);
    void PartCollisionExit(Engine::SceneObject& source, const Engine::ContactReport& collision);

    static void Reflect(Engine::Fields<Runner>& f);

private:
    bool CheckStop(const Engine::ContactReport& collision) const;

    // A contact under way that added a block, known by the report's number and parties.
    struct ContactBlock {
        std::uint64_t contact = 0;
        Engine::Ref<Engine::SceneObject> source, blocker;
        ShiftChannel::BlockPtr block;
    };

    Engine::Ref<ShiftChannel> _shiftChannel;
    float _stopAngle = 80.0f;
    std::vector<ContactBlock> _contactBlocks;
};

} // namespace Running
