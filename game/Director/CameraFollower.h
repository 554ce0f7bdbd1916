#pragma once

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/Transform.h"
#include "engine/scene/TypeRegistry.h"

#include <glm/glm.hpp>

namespace Director {

// Keeps the camera with the player character. On its first frame it measures how the
// designer placed the camera: its offset from the character (in the character's frame)
// and the point it looks at, at the character's depth. Before the level starts it holds
// the camera exactly at that offset; from the level start it eases there and turns
// towards the look point every physics step; at the finish it stops for good.
//
// The mode lives in one callback, `OnUpdate`: nothing (idle), `FastPosition` (snap) or
// `CameraUpdate` (follow); the stopped mode is the component disabled.
class CameraFollower : public Engine::Component {
public:
    // From now on the camera keeps the offset it has from the point where the character is
    // now, still turning to look at the character. Takes effect on a later frame.
    void StopFollow();

    void OnFirstFrame() override;
    void OnPhysicsStep() override;
    void OnDestroy() override;

    static void Reflect(Engine::Fields<CameraFollower>& f);

private:
    Engine::Routine StopWithDelay(float delay);
    void OnLevelStart();
    void OnRestart();
    void OnFinishReached();
    void CameraUpdate();
    void FastPosition();
    void SmoothedPosition();
    void SmoothedRotation();
    // `_shift` in world axes: turned and scaled by the target, not moved.
    glm::vec3 RelativeShift(const Engine::Transform& target) const;

    float _positionSmooth = 0.99f;
    float _shiftingSmooth = 0.99f;
    float _rotationSpeed = 0.99f;
    Engine::Ref<Engine::Transform> _myTransform;
    glm::vec3 _shift{0.0f};
    glm::vec3 _lookShift{0.0f};
    Engine::SingleCallback<> OnUpdate;
    Engine::Ref<Engine::Transform> _targetTransform;
    Engine::Ref<Engine::Transform> _lookTarget;
    bool _subscribed = false;
};

} // namespace Director
