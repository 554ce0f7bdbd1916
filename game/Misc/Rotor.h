#pragma once

#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"

#include <glm/glm.hpp>

namespace Misc {

// Spins its object at a constant rate about the object's own axes.
class Rotor : public Engine::Component {
public:
    glm::vec3 _speed{0.0f}; // degrees per second about own x, y and z

    void OnFrame() override;

    static void Reflect(Engine::Fields<Rotor>& f);
};

} // namespace Misc
