/*
 * Each frame the object is turned to face the target and its z scale set to the distance, so the
 * far end of the mesh lands on the target. The level failure event ends this: the component
 * disables itself, hides the mesh object and shows the rope object.
 */
#include "game/Morphing/Popes/CubeRope.h"

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "game/Shared/LevelInfo.h"

namespace Morphing::Popes {

ENGINE_REGISTER_COMPONENT(CubeRope, "Morphing.Popes.CubeRope",
                          "Keeps a mesh segment stretched to a target; swaps it for the physics "
                          "rope when the level fails.")

using Shared::LevelInfo;

void CubeRope::Reflect(Engine::Fields<CubeRope>& f) {
    f.Field("_target", &CubeRope::_target)
        .Field("_meshTrans", &CubeRope::_meshTrans)
        .Field("_physicRopeTrans", &CubeRope::_physicRopeTrans);
}

void CubeRope::OnFirstFrame() {
    if (_target.IsNone()) {
        Engine::Log::Warning("CubeRope has no target to reach to", &GetSceneObject());
    }
    LevelInfo::LevelFailedEvent.Subscribe<&CubeRope::OnLevelFailed>(this);
}

void CubeRope::OnDestroy() {
    LevelInfo::LevelFailedEvent.Unsubscribe<&CubeRope::OnLevelFailed>(this);
}

void CubeRope::OnAfterFrame() {
    const Engine::Transform* target = _target.Get();
    // With no target to read, the object keeps its last rotation and length.
    if (target == nullptr) {
        return;
    }
    Engine::Transform& self = GetTransform();
    const glm::vec3 p = target->Position();
    self.LookAt(p, glm::vec3(0, 1, 0));
    const float d = glm::distance(self.Position(), p);
    // From (0, 0, 0) to a target at (0, 3, 4) the distance is 5, so the scale becomes (1, 1, 5):
    // longer, but no thicker.
    self.SetLocalScale({1.0f, 1.0f, d});
}

void CubeRope::OnLevelFailed() {
    // Disabled for good: the physics rope takes over from the mesh.
    SetEnabled(false);
    if (Engine::Transform* mesh = _meshTrans.Get()) {
        mesh->GetSceneObject().SetActive(false);
    }
    if (Engine::Transform* rope = _physicRopeTrans.Get()) {
        rope->GetSceneObject().SetActive(true);
    }
}

} // namespace Morphing::Popes
