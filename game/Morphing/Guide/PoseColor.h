#pragma once

#include "engine/core/Component.h"
#include "engine/render/Gradient.h"
#include "engine/scene/TypeRegistry.h"

#include <glm/glm.hpp>

namespace Engine {
class Material;
class Renderer;
} // namespace Engine

namespace Morphing {
class Scale;
}

namespace Morphing::Guide {

// Colours the guide by how far the player's shape value is from the current point's best
// pose: gradient position 0 for a match, 1 for a squared distance of `_maxError` or more.
// The colour goes to the renderer's shared material, so every object drawn with that
// material changes with the guide.
class PoseColor : public Engine::Component {
public:
    // The pose to compare against; the colour follows at once.
    void SetTarget(glm::vec2 newTarget);

    glm::vec2 CurrentPose() const { return _currentPose; }
    glm::vec2 TargetPose() const { return _targetPose; }

    void OnFirstFrame() override;
    void OnDestroy() override;

    static void Reflect(Engine::Fields<PoseColor>& f);

private:
    void OnScale(glm::vec2 scalePose);
    // Limits a pose to the unit disc, the designer's range of poses.
    static glm::vec2 InsideUnitSphere(glm::vec2 input);

    Engine::Gradient _winLoseColor;
    float _maxError = 0.1f;
    Engine::Ref<Scale> _playerScale;
    Engine::Ref<Engine::Renderer> _renderer;
    Engine::Ref<Engine::Material> _sharedMaterial;
    glm::vec2 _currentPose{0.0f};
    glm::vec2 _targetPose{0.0f};
};

} // namespace Morphing::Guide
