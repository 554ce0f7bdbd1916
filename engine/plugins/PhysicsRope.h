#pragma once

#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"

#include <glm/glm.hpp>
#include <vector>

namespace Engine {

// A rope of equal links that hangs under gravity: a chain of points stepped with Verlet
// integration and kept at link length by repeated distance constraints, once per physics
// step. Each time its object becomes active the chain is laid out straight along the
// object's forward axis and starts to fall from there.
//
// The first point is held at the object's position. With `_end` set, the last point is
// held at that transform too and the rope sags between the two. The object's children,
// in order, are placed on the links (each at its link's middle, facing along it), so the
// content decides how the links look.
class PhysicsRope : public Component {
public:
    void OnEnable() override;
    void OnPhysicsStep() override;

    const std::vector<glm::vec3>& Points() const { return _points; }
    int SegmentCount() const { return _segmentCount; }
    float SegmentLength() const { return _segmentLength; }

    static void Reflect(Fields<PhysicsRope>& f);

private:
    void LayOut();
    void PlaceLinks();

    int _segmentCount = 8;
    float _segmentLength = 0.25f;
    glm::vec3 _gravity{0, -9.81f, 0};
    // Share of a point's velocity lost per step.
    float _damping = 0.02f;
    int _iterations = 12;
    Ref<Transform> _end;

    std::vector<glm::vec3> _points;
    std::vector<glm::vec3> _previous;
};

} // namespace Engine
