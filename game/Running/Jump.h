#pragma once

#include "engine/animation/Animator.h"
#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/physics/LayerMask.h"
#include "engine/scene/TypeRegistry.h"

#include <glm/glm.hpp>
#include <optional>
#include <string>

namespace Running {

// Makes its object leap: an upward speed that gravity takes away step by step, and while
// falling a downward sphere cast from just above the character that ends the jump on the
// first ground it meets.
class Jump : public Engine::Component {
public:
    struct Ray {
        glm::vec3 origin{0.0f};
        glm::vec3 direction{0.0f};
    };

    static constexpr float CheckShift = 0.5f;
    static inline const glm::vec3 CheckOriginShift{0.0f, CheckShift, 0.0f};

    Jump();

    bool IsLanded() const { return _isLanded; }
    float VerticalSpeed() const { return _verticalSpeed; }
    const Ray& DownRay() const { return _downRay; }

    // Leaves the ground with `startSpeed`, or the scene's start speed; ignored in the air.
    void StartJump(std::optional<float> startSpeed = std::nullopt);
    // Ends the jump with the object exactly on `point`.
    void PlaceOnLand(glm::vec3 point);

    void OnPhysicsStep() override;
    void OnEnable() override;
    void OnDisable() override;

    static void Reflect(Engine::Fields<Jump>& f);

private:
    // The operation content calls by name ("StartJump"): a jump at the scene's start speed.
    void StartJumpByName() { StartJump(); }
    void JumpUpdate();
    void JumpStop();
    void SetAnimatorFlag(bool value);
    void DrawDebug();

    float _jumpStartSpeed = 1.0f;
    float _gravity = -5.0f;
    Engine::Ref<Engine::Transform> _characterTrans;
    float _castRadius = 0.2f;
    Engine::LayerMask _castMask;
    Engine::Ref<Engine::Animator> _characterAnimator;
    std::string _jumpKey = "Jump";
    Engine::CallbackList<> _onUpdate;
    float _verticalSpeed = 0.0f;
    Ray _downRay;
    bool _isLanded = true;
};

} // namespace Running
