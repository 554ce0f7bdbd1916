/*
 * Simulates a hanging chain of points and moves the object's children onto the links between them.
 * Enabling lays the chain out at rest, which fills the two point arrays each physics step relies
 * on. A step moves the points freely, pulls neighbours back to link length over several passes,
 * then places the children. Speed is not stored: it is the gap between a point's current and
 * previous position.
 */
#include "engine/plugins/PhysicsRope.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"

#include <algorithm>

namespace Engine {

ENGINE_REGISTER_COMPONENT(
    PhysicsRope, "PhysicsRope",
    "A rope of links that hangs from its object and starts to fall when the object becomes active.")

void PhysicsRope::Reflect(Fields<PhysicsRope>& f) {
    f.Field("_segmentCount", &PhysicsRope::_segmentCount)
        .Range(1, 1000)
        .Field("_segmentLength", &PhysicsRope::_segmentLength)
        .Range(0.001, 100)
        .Field("_gravity", &PhysicsRope::_gravity)
        .Field("_damping", &PhysicsRope::_damping)
        .Range(0, 1)
        .Field("_iterations", &PhysicsRope::_iterations)
        .Range(1, 100)
        .Field("_end", &PhysicsRope::_end);
}

void PhysicsRope::OnEnable() {
    LayOut();
}

void PhysicsRope::LayOut() {
    // Even a count of zero or less gives one link, so there are at least two points. With the
    // defaults, 8 links of 0.25 make 9 points, the last 2 units from the start.
    const int segments = std::max(_segmentCount, 1);
    const Transform& t = GetTransform();
    const glm::vec3 start = t.Position();
    const glm::vec3 forward = t.Forward();
    _points.resize(static_cast<size_t>(segments) + 1);
    for (size_t i = 0; i < _points.size(); ++i) {
        _points[i] = start + forward * (_segmentLength * static_cast<float>(i));
    }
    // Equal current and previous positions mean no speed, so a rope enabled again keeps no motion
    // from before.
    _previous = _points;
    PlaceLinks();
}

void PhysicsRope::OnPhysicsStep() {
    if (_points.size() < 2) {
        return;
    }
    const float dt = Time::FixedStep();
    const float keep = 1.0f - std::clamp(_damping, 0.0f, 1.0f);
    const glm::vec3 fall = _gravity * (dt * dt);
    for (size_t i = 0; i < _points.size(); ++i) {
        const glm::vec3 p = _points[i];
        // The correction passes below change the current point but not the previous one, so their
        // effect carries into the next step as speed.
        _points[i] += (p - _previous[i]) * keep + fall;
        _previous[i] = p;
    }

    const glm::vec3 start = GetTransform().Position();
    Transform* end = _end.Get();
    const size_t last = _points.size() - 1;
    for (int pass = 0; pass < std::max(_iterations, 1); ++pass) {
        // The step above moved the end points as well; they go back before links are measured
        // against them.
        _points.front() = start;
        if (end != nullptr) {
            _points[last] = end->Position();
        }
        // Each link sees the corrections of the links before it, and fixing one disturbs its
        // neighbour, hence the repeated passes. More passes give a stiffer rope.
        for (size_t i = 0; i < last; ++i) {
            glm::vec3& a = _points[i];
            glm::vec3& b = _points[i + 1];
            const glm::vec3 d = b - a;
            const float length = glm::length(d);
            // Points that coincide have no direction to be pushed along, and dividing by their
            // distance would spoil the chain.
            if (length < 1e-7f) {
                continue;
            }
            // Points 0.3 apart on a 0.25 link give a fix 0.05 long, so two free points move 0.025
            // each towards one another. A link that is too short gives a negative factor and
            // pushes them apart.
            const glm::vec3 fix = d * ((length - _segmentLength) / length);
            // A held end does not give; the free point takes the whole correction.
            const bool aHeld = i == 0;
            const bool bHeld = end != nullptr && i + 1 == last;
            // Only a single-link rope with both ends held gets here, and neither point may move.
            if (aHeld && bHeld) {
                continue;
            }
            if (aHeld) {
                b -= fix;
            } else if (bHeld) {
                a += fix;
            } else {
                a += fix * 0.5f;
                b -= fix * 0.5f;
            }
        }
    }
    _points.front() = start;
    if (end != nullptr) {
        _points[last] = end->Position();
    }
    PlaceLinks();
}

void PhysicsRope::PlaceLinks() {
    Transform& t = GetTransform();
    // Surplus children stay where they are, and links beyond the last child get none. Both callers
    // ensure at least two points, so the subtraction cannot wrap.
    const size_t links = std::min(static_cast<size_t>(t.ChildCount()), _points.size() - 1);
    for (size_t i = 0; i < links; ++i) {
        Transform& link = t.GetChild(static_cast<int>(i));
        const glm::vec3 a = _points[i];
        const glm::vec3 b = _points[i + 1];
        link.SetPositionAndRotation((a + b) * 0.5f, LookRotation(b - a));
    }
}

} // namespace Engine
