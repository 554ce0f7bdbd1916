#pragma once

#include <array>
#include <cstdint>
#include <glm/glm.hpp>

namespace Engine {

class Project;

// The physics part of project.json:
//
//   "physics": {
//     "gravity": [0, -9.81, 0],
//     "queriesHitTriggers": true,
//     "ignoreLayerCollisions": [["Character", "Trigger"], ["UI", "Default"]]
//   }
//
// Every pair of layers collides unless it is listed in "ignoreLayerCollisions" (pairs of
// layer names or numbers, either order; a layer may be paired with itself). All three
// entries are optional.
struct PhysicsSettings {
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};
    bool queriesHitTriggers = true;
    // Bit b of row a: layers a and b collide. Always symmetric.
    std::array<std::uint32_t, 32> collides;

    PhysicsSettings() { collides.fill(~0u); }
    bool Collide(int a, int b) const { return ((collides[Index(a)] >> Index(b)) & 1u) != 0; }
    void SetCollide(int a, int b, bool collide);

    // Throws ContentException naming project.json, the position and the field.
    static PhysicsSettings FromProject(const Project& project);

private:
    static unsigned Index(int layer) { return static_cast<unsigned>(layer) & 31u; }
};

} // namespace Engine
