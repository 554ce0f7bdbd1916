#pragma once

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/plugins/PathFollower.h"
#include "engine/scene/TypeRegistry.h"
#include "game/Running/ISpeedModifier.h"

#include <vector>

namespace Running {

// Carries the character forward along the level's path while the level runs: every
// physics step it advances the path follower by the follower's speed times the applied
// speed modifiers times the step length.
class MoveForward : public Engine::Component {
public:
    MoveForward();

    // The follower's follow speed, without modifiers.
    float Speed() const;
    bool IsMoving() const { return _isMoving; }

    void StartMove();
    void StopMove();
    // Duplicates count twice; one removal takes away one registration.
    void ApplySpeedModifier(ISpeedModifier& modifier);
    void RemoveSpeedModifier(ISpeedModifier& modifier);

    void OnFirstFrame() override;
    void OnPhysicsStep() override;
    void OnDestroy() override;

    static void Reflect(Engine::Fields<MoveForward>& f);

private:
    struct Registered {
        ISpeedModifier* modifier = nullptr;
        // A modifier that is an engine object is skipped once it is destroyed.
        Engine::Ref<Engine::Object> owner;
        bool ownedByObject = false;
        bool Alive() const { return !ownedByObject || !owner.IsNone(); }
    };

    void Move();
    float GetTotalModifier() const;

    bool _isMoving = false;
    Engine::CallbackList<> _onUpdate;
    std::vector<Registered> _modifierList;
    Engine::Ref<Engine::PathFollower> _follower;
    bool _reportedNoFollower = false;
};

} // namespace Running
