#pragma once

#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"

#include <glm/glm.hpp>
#include <vector>

namespace Engine {

// Carries its object along a smooth path through control points given in world
// coordinates (a centripetal Catmull-Rom spline, which passes through every point and does
// not overshoot between unevenly spaced ones). The object is placed by arc length: a
// distance along the path maps to a point at that distance along the curve, so a steady
// advance gives a steady speed. The follower holds at either end, and turns its object to
// face along the path when `_faceAlongPath` is set.
class PathFollower : public Component {
public:
    // World units per second; the follower itself does not move: AdvanceBy does.
    float FollowSpeed() const { return _followSpeed; }
    void SetFollowSpeed(float speed) { _followSpeed = speed; }

    // Moves the object along the path by `distance` (negative goes back), held at the ends.
    void AdvanceBy(float distance);
    float Distance() const { return _distance; }
    void SetDistance(float distance);
    float Length() const;
    bool AtEnd() const { return _distance >= Length(); }

    const std::vector<glm::vec3>& Points() const { return _points; }
    void SetPoints(std::vector<glm::vec3> points);
    glm::vec3 PointAt(float distance) const;
    // Unit direction of travel at that distance; +z for a path without length.
    glm::vec3 DirectionAt(float distance) const;

    void OnCreate() override;

    static void Reflect(Fields<PathFollower>& f);

private:
    struct Sample {
        float length = 0; // arc length from the start of the path
        int segment = 0;
        float t = 0;
    };

    // A segment's four control points and their knots, which every point of it needs; kept
    // for each segment, as placing the object takes three points (the position and the two
    // either side of it that give the direction) every step.
    struct Span {
        glm::vec3 p0, p1, p2, p3;
        float t0, t1, t2, t3;
    };

    void Build();
    void Place();
    // Segment and curve parameter at an arc length.
    void Locate(float distance, int& segment, float& t) const;
    Span SpanOf(int segment) const;
    static glm::vec3 Evaluate(const Span& span, float t);
    static glm::vec3 Direction(const Span& span, float t);

    std::vector<glm::vec3> _points;
    float _followSpeed = 5.0f;
    float _distance = 0.0f;
    bool _faceAlongPath = true;

    std::vector<Sample> samples_;
    std::vector<Span> spans_; // one for each segment, built with the samples
    bool built_ = false;
};

} // namespace Engine
