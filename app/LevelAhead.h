#pragma once

#include "engine/core/Object.h"

#include <cstdint>
#include <glm/glm.hpp>
#include <optional>
#include <vector>

namespace Engine {
class BoxCollider;
class Button;
class Runtime;
class SceneObject;
class TriggerRelay;
} // namespace Engine

namespace Game {
class Coin;
}
namespace Misc {
class LeftRightMovement;
}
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

// What of a level the autopilot looks at, listed once a level rather than found among all
// of its objects every frame: the objects with a coin, a pose point or a box collider, with
// those parts, and the buttons, each in creation order (which breaks ties the same way in
// every run). The list is made again when another scene is active or objects have come into
// it; a part added later to an object already listed is not seen.
class LevelIndex {
public:
    struct Piece {
        Engine::Ref<Engine::SceneObject> object;
        Engine::Ref<Game::Coin> coin;
        Engine::Ref<Morphing::Guide::PosePoint> pose;
        Engine::Ref<Engine::BoxCollider> box;
        Engine::Ref<Engine::TriggerRelay> pad; // a relay that starts a jump
        Engine::Ref<Misc::LeftRightMovement> swing;
        bool deadZone = false;
        // The box's world bounds, kept while its transform and shape stay as they were.
        Box bounds{};
        std::uint64_t boundsStamp = 0;
        glm::vec3 boundsCenter{0}, boundsSize{0};
    };

    // Lists the active scene again when it is not the one listed.
    void Refresh(Engine::Runtime& runtime);
    std::vector<Piece>& Pieces() { return pieces_; }
    // The first button that can be pressed now.
    const Engine::Button* OfferedButton() const;
    int Obstacle() const { return obstacle_; }
    int Wall() const { return wall_; }

private:
    std::uint64_t serial_ = 0, arrivals_ = 0;
    std::vector<Piece> pieces_;
    std::vector<Engine::Ref<Engine::Button>> buttons_;
    int obstacle_ = -1, wall_ = -1;
};

// The world bounds of a listed box, worked out again only when it moved or changed.
const Box& WorldBoxOf(LevelIndex::Piece& piece, const Engine::BoxCollider& box);

// Reads the listed level ahead of `at` for a character `halfWidth` wide into `view`,
// reusing its storage.
void ReadAhead(LevelIndex& level, glm::vec3 at, float halfWidth, LevelAhead& view);

} // namespace Runner
