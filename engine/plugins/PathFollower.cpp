/*
 * Moves an object along a centripetal Catmull-Rom curve through its control points, by distance
 * travelled and not by curve parameter. Build turns the points into one span per segment and a
 * table of samples with their running length. Locate searches that table to turn a distance into a
 * segment and a parameter, from which Evaluate and Direction give position and heading. The table
 * must be rebuilt whenever the points change, before Length is used to clamp the distance.
 */
#include "engine/plugins/PathFollower.h"

#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>

namespace Engine {

ENGINE_REGISTER_COMPONENT(
    PathFollower, "PathFollower",
    "Carries its object along a smooth path through control points, at a steady speed.")

namespace {
// Placement interpolates the curve parameter between samples, which the curve's uneven
// parametric speed turns into a small error in pace; at this count it stays below a few
// tenths of a percent on tight bends, and straight stretches are exact at any count.
constexpr int kSamplesPerSegment = 128;
} // namespace

void PathFollower::Reflect(Fields<PathFollower>& f) {
    f.Field("_points", &PathFollower::_points)
        .Items(0, 10000)
        .Field("_followSpeed", &PathFollower::_followSpeed)
        .Field("_distance", &PathFollower::_distance)
        .Field("_faceAlongPath", &PathFollower::_faceAlongPath);
}

void PathFollower::OnCreate() {
    // Build comes first because Length reads the samples; clamping before it would set the
    // distance to 0.
    Build();
    _distance = std::clamp(_distance, 0.0f, Length());
    Place();
}

void PathFollower::SetPoints(std::vector<glm::vec3> points) {
    _points = std::move(points);
    Build();
    // The distance travelled is kept and only cut to the new path: 12 on a path now 10 long
    // becomes 10.
    _distance = std::clamp(_distance, 0.0f, Length());
    Place();
}

void PathFollower::AdvanceBy(float distance) {
    // The path does not loop: from 9 on a path of length 10, a step of 3 stops at 10. A negative
    // step goes back, as far as 0.
    SetDistance(_distance + distance);
}

void PathFollower::SetDistance(float distance) {
    // Covers a call made before OnCreate has built the table.
    if (!built_) {
        Build();
    }
    _distance = std::clamp(distance, 0.0f, Length());
    Place();
}

float PathFollower::Length() const {
    return samples_.empty() ? 0.0f : samples_.back().length;
}

void PathFollower::Build() {
    samples_.clear();
    spans_.clear();
    // Set even when there are too few points for a curve, so SetDistance does not build again each
    // time.
    built_ = true;
    if (_points.size() < 2) {
        return;
    }
    const int segments = static_cast<int>(_points.size()) - 1;
    // One starting sample plus 128 per segment: three points give two segments and 257 samples.
    samples_.reserve(static_cast<size_t>(segments * kSamplesPerSegment + 1));
    spans_.reserve(static_cast<size_t>(segments));
    float length = 0;
    glm::vec3 previous = _points.front();
    samples_.push_back(Sample{0, 0, 0});
    for (int s = 0; s < segments; ++s) {
        spans_.push_back(SpanOf(s));
        for (int i = 1; i <= kSamplesPerSegment; ++i) {
            const float t = static_cast<float>(i) / kSamplesPerSegment;
            const glm::vec3 p = Evaluate(spans_.back(), t);
            // The length is the sum of straight chords between neighbouring samples.
            length += glm::length(p - previous);
            previous = p;
            samples_.push_back(Sample{length, s, t});
        }
    }
}

void PathFollower::Locate(float distance, int& segment, float& t) const {
    // Finds the first sample strictly beyond the distance. Samples of equal length, as coinciding
    // points can give, are passed over together.
    const auto upper = std::upper_bound(samples_.begin(), samples_.end(), distance,
                                        [](float d, const Sample& s) { return d < s.length; });
    if (upper == samples_.begin()) {
        segment = 0;
        t = 0;
        return;
    }
    // The full length has no sample beyond it, so it gives the end of the last segment.
    if (upper == samples_.end()) {
        segment = samples_.back().segment;
        t = samples_.back().t;
        return;
    }
    const Sample& b = *upper;
    const Sample& a = *(upper - 1);
    const float span = b.length - a.length;
    // Halfway in length gives halfway in parameter: with samples at lengths 2.0 and 2.5, a
    // distance of 2.25 gives f = 0.5.
    const float f = span > 0 ? (distance - a.length) / span : 0.0f;
    // Two samples either side of a segment boundary: the earlier one ends its segment.
    const float ta = a.segment == b.segment ? a.t : 0.0f;
    segment = b.segment;
    t = ta + (b.t - ta) * f;
}

glm::vec3 PathFollower::PointAt(float distance) const {
    if (_points.empty()) {
        return GetTransform().Position();
    }
    // A single point has no curve, so it is the answer for every distance.
    if (samples_.empty()) {
        return _points.front();
    }
    int segment = 0;
    float t = 0;
    Locate(std::clamp(distance, 0.0f, Length()), segment, t);
    return Evaluate(spans_[static_cast<size_t>(segment)], t);
}

glm::vec3 PathFollower::DirectionAt(float distance) const {
    if (samples_.empty()) {
        return {0, 0, 1};
    }
    int segment = 0;
    float t = 0;
    Locate(std::clamp(distance, 0.0f, Length()), segment, t);
    return Direction(spans_[static_cast<size_t>(segment)], t);
}

PathFollower::Span PathFollower::SpanOf(int segment) const {
    const size_t i = static_cast<size_t>(segment);
    const glm::vec3 p1 = _points[i];
    const glm::vec3 p2 = _points[i + 1];
    // The ends are extended straight on, so the path starts and ends heading at its
    // neighbouring point.
    const glm::vec3 p0 = i > 0 ? _points[i - 1] : p1 + (p1 - p2);
    const glm::vec3 p3 = i + 2 < _points.size() ? _points[i + 2] : p2 + (p2 - p1);
    // Centripetal knots: spacing by the square root of the chord length.
    auto knot = [](glm::vec3 a, glm::vec3 b) {
        // The square root makes a chord of 4 a knot step of 2 and a chord of 9 a step of 3. The
        // lower limit keeps coinciding points from giving a zero step, by which Evaluate would
        // divide.
        return std::max(std::sqrt(glm::length(b - a)), 1e-4f);
    };
    const float t0 = 0;
    const float t1 = t0 + knot(p0, p1);
    const float t2 = t1 + knot(p1, p2);
    const float t3 = t2 + knot(p2, p3);
    return {p0, p1, p2, p3, t0, t1, t2, t3};
}

glm::vec3 PathFollower::Evaluate(const Span& span, float t) {
    const auto& [p0, p1, p2, p3, t0, t1, t2, t3] = span;
    // Maps t from 0..1 to the knots around the middle two points. Three rounds of linear blending
    // follow; t = 0 gives p1 and t = 1 gives p2, so neighbouring segments meet at their shared
    // point.
    const float u = t1 + (t2 - t1) * t;
    const glm::vec3 a1 = p0 * ((t1 - u) / (t1 - t0)) + p1 * ((u - t0) / (t1 - t0));
    const glm::vec3 a2 = p1 * ((t2 - u) / (t2 - t1)) + p2 * ((u - t1) / (t2 - t1));
    const glm::vec3 a3 = p2 * ((t3 - u) / (t3 - t2)) + p3 * ((u - t2) / (t3 - t2));
    const glm::vec3 b1 = a1 * ((t2 - u) / (t2 - t0)) + a2 * ((u - t0) / (t2 - t0));
    const glm::vec3 b2 = a2 * ((t3 - u) / (t3 - t1)) + a3 * ((u - t1) / (t3 - t1));
    return b1 * ((t2 - u) / (t2 - t1)) + b2 * ((u - t1) / (t2 - t1));
}

glm::vec3 PathFollower::Direction(const Span& span, float t) {
    constexpr float h = 1e-3f;
    // The difference is taken across t but kept inside the segment, so at t = 0 it spans 0 to
    // 0.001.
    const float ta = std::max(t - h, 0.0f);
    const float tb = std::min(t + h, 1.0f);
    const glm::vec3 d = Evaluate(span, tb) - Evaluate(span, ta);
    const float len = glm::length(d);
    // Where the two points coincide there is no direction to normalise, so +Z stands in and no
    // division by zero occurs.
    return len > 1e-9f ? d / len : glm::vec3(0, 0, 1);
}

void PathFollower::Place() {
    // With no points the object stays where it is; with one it is moved there and its rotation is
    // left alone.
    if (_points.empty()) {
        return;
    }
    Transform& transform = GetTransform();
    if (samples_.empty()) {
        transform.SetPosition(_points.front());
        return;
    }
    // What PointAt and DirectionAt give, from one search of the samples.
    int segment = 0;
    float t = 0;
    Locate(std::clamp(_distance, 0.0f, Length()), segment, t);
    const Span& span = spans_[static_cast<size_t>(segment)];
    const glm::vec3 p = Evaluate(span, t);
    if (_faceAlongPath) {
        transform.SetPositionAndRotation(p, LookRotation(Direction(span, t)));
    } else {
        transform.SetPosition(p);
    }
}

} // namespace Engine
