#pragma once

#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"

#include <glm/glm.hpp>

namespace Morphing::Guide {

// A spot along the level with the best shape value for it. Registers with the guide's
// buffer on creation; the guide visits the points in the order of their world z.
class PosePoint : public Engine::Component {
public:
    glm::vec2 BestPose() const { return {_horizontal, _vertical}; }

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

    static void Reflect(Engine::Fields<PosePoint>& f);

private:
    void DrawDebug();

    float _horizontal = 0;
    float _vertical = 0;
};

} // namespace Morphing::Guide
