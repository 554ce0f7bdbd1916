#pragma once

#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"

namespace Morphing::Popes {

// Keeps a mesh segment stretched from its own object to a target, and swaps it for the
// physics rope when the level fails. The segment's mesh is one unit long along the
// object's forward axis, so a local scale of (1, 1, d) spans a distance d.
class CubeRope : public Engine::Component {
public:
    void OnFirstFrame() override;
    // After every per-frame update, so the target has already moved this frame.
    void OnAfterFrame() override;
    void OnDestroy() override;

    static void Reflect(Engine::Fields<CubeRope>& f);

private:
    void OnLevelFailed();

    Engine::Ref<Engine::Transform> _target;
    Engine::Ref<Engine::Transform> _meshTrans;
    Engine::Ref<Engine::Transform> _physicRopeTrans;
};

} // namespace Morphing::Popes
