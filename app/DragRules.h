#pragma once

#include "engine/core/Smoothing.h"

#include <glm/glm.hpp>

namespace Runner {

// What one finger's drag does to the character, as a player learns it: a vertical drag
// moves only the vertical part of the shape's target; a horizontal drag moves its
// horizontal part and the character sideways together, in a fixed ratio. So while the
// finger stays down the tie `shape x - Ratio() * position x` cannot change (except where
// the corridor stops the character); lifting the finger lets the shape relax towards rest
// while the character keeps its place, which moves the tie towards `Tie(0, x)`, and a new
// press keeps the tie the shape had at that moment. The shape follows its target through
// the scale's spring, one step a frame.
struct DragRules {
    glm::vec2 shapePerPixel{0}; // of the scale
    float shiftPerPixel = 0;    // of the sideways shift
    float smoothTime = 0;       // of the scale's spring
    float maxSpeed = 0;
    float frameTime = 0;

    bool Known() const { return shapePerPixel.x > 0 && shiftPerPixel > 0 && frameTime > 0; }
    float Ratio() const { return shapePerPixel.x / shiftPerPixel; }
    float Tie(float shapeX, float x) const { return shapeX - Ratio() * x; }
    // The horizontal shape that the tie gives with the character at `x`.
    float ShapeAt(float tie, float x) const { return tie + Ratio() * x; }
    // Where the character stands when a full relaxation leaves the tie `tie`.
    float RelaxedAt(float tie) const { return -tie / Ratio(); }
    // One frame of the spring towards `target`.
    void Follow(glm::vec2& value, glm::vec2& velocity, glm::vec2 target) const {
        value = Engine::SmoothTowards(value, target, velocity, smoothTime, maxSpeed, frameTime);
    }
};

} // namespace Runner
