#pragma once

#include <glm/glm.hpp>

#include <limits>

namespace Engine {

// One step of critically damped ease-in/ease-out smoothing (the spring of Game Programming
// Gems 4, "Critically Damped Ease-In/Ease-Out Smoothing"), applied to a whole vector.
//
// Moves `current` towards `target` over about `smoothTime` seconds and returns the new
// value; `velocity` is the spring's state and must be carried from one step to the next.
// The spring never sees a target further than `maxSpeed` × `smoothTime` away, which caps
// the speed of the chase. A step that would end beyond the target (as seen from where
// the step started) ends on the target with the velocity cleared, so the value never
// swings through it. A step of length 0 leaves value and velocity unchanged.
template <glm::length_t N>
glm::vec<N, float> SmoothTowards(glm::vec<N, float> current, glm::vec<N, float> target,
                                 glm::vec<N, float>& velocity, float smoothTime, float maxSpeed,
                                 float deltaTime) {
    using V = glm::vec<N, float>;
    if (deltaTime == 0.0f) {
        // What the formula gives with Δ = 0, without its rounding: (c - e) + e is not
        // always c in floats.
        return current;
    }
    smoothTime = glm::max(smoothTime, 0.0001f);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float k = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);

    V change = current - target;
    const float maxChange = glm::max(maxSpeed * smoothTime, 0.0f);
    const float length = glm::length(change);
    if (length > maxChange) {
        change *= maxChange / length;
    }
    const V limitedTarget = current - change;

    const V u = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * u) * k;
    V result = limitedTarget + (change + u) * k;

    if (glm::dot(target - current, result - target) > 0.0f) {
        // (result - target) / Δ with result = target: zero, written out so that Δ = 0
        // cannot turn it into 0 / 0.
        result = target;
        velocity = V(0.0f);
    }
    return result;
}

// No speed limit.
inline constexpr float kUnlimitedSpeed = std::numeric_limits<float>::infinity();

} // namespace Engine
