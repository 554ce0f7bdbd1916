#pragma once

#include "app/LevelAhead.h"
#include "app/Picture.h"
#include "engine/core/Object.h"

#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <vector>

namespace Engine {
class Runtime;
class SceneObject;
} // namespace Engine

namespace Runner {

// A level seen from above, for its designer: what the scene holds along the track, read
// when the level starts, and the way the autopilot took through it, drawn as a page with
// the track cut into columns side by side (start at the bottom left), a legend and the
// level's title.
class LevelMap {
public:
    enum class Kind {
        Track,
        Wall,
        DeadZone,
        Obstacle,
        Pack,
        Coin,
        PosePoint,
        Pad,
        SlowZone,
        CameraStop,
        Relay,
        Finish,
    };
    struct Item {
        Kind kind;
        Box box;           // world bounds; only x and z are drawn
        std::string path;  // as scene files name the object
        glm::vec2 pose{0}; // a pose point's shape
        float swing = 0;   // a moving obstacle's reach either side of its start
        Engine::Ref<Engine::SceneObject> object;
        bool missed = false; // a coin passed and not taken
    };
    // What the page says about the run.
    struct Summary {
        std::string title;
        std::string scene;
        std::string result;
        int coinsTaken = 0;
    };

    // Reads the level's layout from the active scene, as it stands at the level's start.
    void ReadLevel(Engine::Runtime& runtime);
    // Where the character is and the shape it holds, once a frame.
    void Follow(glm::vec3 at, glm::vec2 shape);
    // Where the level was failed and by what ("obstacle Name" or "dead zone Name").
    void Failed(glm::vec3 at, const std::string& what);
    // Once the run is over, while the scene is still there: which coins were passed by.
    void Ended();

    const std::vector<Item>& Items() const { return items_; }
    bool Read() const { return read_; }
    Picture Draw(const Summary& summary) const;

private:
    struct Step {
        glm::vec2 at; // x, z
        glm::vec2 shape;
    };
    bool read_ = false;
    std::vector<Item> items_;
    std::vector<Step> trace_;
    float furthest_ = -1e9f;
    bool failed_ = false;
    glm::vec2 failedAt_{0};
    std::string failedBy_;
};

// One page showing every level's map small, with its build index, title and result.
struct SheetEntry {
    int index;
    std::string title;
    std::string result;
    std::optional<Picture> map; // none when the level did not load
};
Picture DrawContactSheet(const std::vector<SheetEntry>& entries);

// How a shape is coloured on the maps: rest grey, tall blue, wide orange, leaning left
// green, leaning right purple, mixed in proportion.
Rgb ShapeColour(glm::vec2 shape);

} // namespace Runner
