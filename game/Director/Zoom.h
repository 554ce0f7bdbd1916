#pragma once

#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"

#include <cstdint>
#include <glm/glm.hpp>

namespace Director {

// Eases its object's local position, every frame, towards a target: straight back along
// the local depth axis by `_zoomStep` for every unit a count exceeds `_startFrom`, and the
// parent's origin otherwise. Nothing in the game reports a count yet.
class Zoom : public Engine::Component {
public:
    // Sets the target for `count`; waits for a caller.
    void OnCountChanged(std::int32_t count);

    void OnFrame() override;

    static void Reflect(Engine::Fields<Zoom>& f);

private:
    std::int32_t _startFrom = 4;
    float _zoomStep = 1.0f;
    float _speed = 2.0f;
    glm::vec3 _targetZoom{0.0f};
};

} // namespace Director
