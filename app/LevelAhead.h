#pragma once

#include "engine/core/Object.h"

#include <glm/glm.hpp>
#include <optional>
#include <vector>

namespace Engine {
class BoxCollider;
class Runtime;
} // namespace Engine

namespace Morphing::Guide {
class PosePoint;
}

namespace Runner {

struct Box {
    glm::vec3 lo, hi;
};

// The world bounds of a box collider, turned and scaled as its object is.
Box WorldBox(const Engine::BoxCollider& box);

// The level ahead of a place on the track as a player sees it: the sideways spans that
// would fail the level (obstacles, over the whole swing of a moving one), the corridor
// left between the dead zones and the walls, the nearest coin and jump pad worth running
// for, and the next pose point.
struct LevelAhead {
    struct Span {
        float lo, hi; // sideways, widened by the character's half width and a margin
        float z;      // how far ahead it starts
    };
    // A place on the track to run through, and how far ahead it is.
    struct Wish {
        float x, ahead;
    };
    struct Pose {
        Engine::Ref<Morphing::Guide::PosePoint> point;
        glm::vec2 best;
        float ahead;
    };
    std::vector<Span> blocked;
    float left = -1e9f, right = 1e9f;
    std::optional<Wish> coin; // the nearest
    std::vector<Wish> coins;  // all within reach of the eye, nearest first
    // The middle of a pad that leaves part of the corridor beside it: one across the whole
    // corridor is run over anyway.
    std::optional<Wish> pad;
    std::optional<Pose> pose;

    bool Free(float x) const;
    // Whether nothing within `distance` ahead (or beside) blocks `x`.
    bool FreeFor(float x, float distance) const;
    // Whether the way from `from` to `to` crosses something close ahead.
    bool Crosses(float from, float to) const;
    // Whether the character can run from `from` to `to` now.
    bool Reachable(float from, float to) const { return Free(to) && !Crosses(from, to); }
    // The sideways position to run at from `x`: the nearer of the nearest coin free to
    // reach (a line beside a blocked one is still worth taking) and a pad free to reach,
    // else `preferred` (when given and free to reach), else the middle
    // of the corridor, else the nearest free place.
    float ChooseLane(float x, std::optional<float> preferred = std::nullopt) const;
};

// Reads the active scene ahead of `at` for a character `halfWidth` wide into `view`,
// reusing its storage.
void ReadAhead(Engine::Runtime& runtime, glm::vec3 at, float halfWidth, LevelAhead& view);

} // namespace Runner
