#pragma once

#include <glm/glm.hpp>
#include <optional>
#include <vector>

namespace Engine {
class BoxCollider;
class Runtime;
} // namespace Engine

namespace Runner {

struct Box {
    glm::vec3 lo, hi;
};

// The world bounds of a box collider, turned and scaled as its object is.
Box WorldBox(const Engine::BoxCollider& box);

// The level ahead of a place on the track as a player sees it: the sideways spans that
// would fail the level (obstacles, over the whole swing of a moving one), the corridor
// left between the dead zones and the walls, and the nearest coin worth running for.
struct LevelAhead {
    struct Span {
        float lo, hi; // sideways, widened by the character's half width and a margin
        float z;      // how far ahead it starts
    };
    std::vector<Span> blocked;
    float left = -1e9f, right = 1e9f;
    std::optional<float> coin;

    bool Free(float x) const;
    // Whether the way from `from` to `to` crosses something close ahead.
    bool Crosses(float from, float to) const;
    // The sideways position to run at from `x`: a coin's line when it is free to reach,
    // else the middle of the corridor, else the nearest free place.
    float ChooseLane(float x) const;
};

// Reads the active scene ahead of `at` for a character `halfWidth` wide.
LevelAhead ReadAhead(Engine::Runtime& runtime, glm::vec3 at, float halfWidth);

} // namespace Runner
