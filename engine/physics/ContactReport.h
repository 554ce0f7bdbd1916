#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

namespace Engine {

class SceneObject;

struct ContactPoint {
    glm::vec3 point{0.0f};
    // Unit normal pointing away from the other party, towards the receiver.
    glm::vec3 normal{0.0f};
    // Negative while the shapes overlap.
    float separation = 0;
};

// A contact as handed to OnContactBegin: the other party's object (the one that carries
// its rigid body, or the collider's own object), its layer and the contact points.
struct ContactReport {
    // Tells contacts apart: the begin and the end of one contact between two colliders
    // carry the same number, and no other contact has it (two colliders of one object
    // touching the same party make two contacts). 0 in a report not made by the physics.
    std::uint64_t id = 0;
    SceneObject* other = nullptr;
    int otherLayer = 0;
    std::vector<ContactPoint> points;
};

} // namespace Engine
