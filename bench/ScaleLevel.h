#pragma once

// The scaling benchmark's level, built from a scene file at three sizes: a kinematic capsule
// carried along a path at 10 units per second, N coins (trigger spheres that destroy their
// object when entered), M static boxes in three lanes, each with a trigger sensor in front
// of it, K components with trivial per-frame work, a camera and a progress slider. Shared by
// bench_scale and scale_frames (the same level's frames natively and under Node).
//
// The level has two shapes. The dense one keeps its track 620 units long at every size, so
// ten times the coins and boxes stand ten times as close (at the large size coins overlap);
// its frames are the ones compared with bare Bullet, the web build and the peer engine. The
// even one keeps the medium size's spacing and grows its track with its objects (62, 620 and
// 6,200 units), as a longer level does; the loads, unloads and restarts are measured on both.
#include "engine/runtime/Runtime.h"

#include <filesystem>
#include <fmt/format.h>
#include <glm/glm.hpp>
#include <memory>
#include <string>

namespace Bench {

constexpr float kScaleLength = 620.0f; // a minute of running, and a little more
constexpr int kScaleFrames = 3600;     // a minute at 60 frames per second

struct Size {
    int coins, boxes, ticks;
    float length = kScaleLength; // of the track
};
// Small, medium and large, dense.
constexpr Size kScaleSizes[3] = {{100, 20, 100}, {1000, 100, 1000}, {10000, 1000, 10000}};
// The same with the medium size's spacing.
constexpr Size Even(Size s) {
    s.length = kScaleLength * static_cast<float>(s.coins) / 1000.0f;
    return s;
}

glm::vec3 CoinAt(const Size& s, int i);
glm::vec3 BoxAt(const Size& s, int i);

inline std::string Vec(glm::vec3 v) {
    return fmt::format("[{}, {}, {}]", v.x, v.y, v.z);
}

// The level's scene file.
std::string LevelFile(const Size& s);

// A content folder holding one level, removed with the object.
class LevelContent {
public:
    explicit LevelContent(const std::string& scene);
    ~LevelContent();
    LevelContent(const LevelContent&) = delete;
    LevelContent& operator=(const LevelContent&) = delete;
    const std::filesystem::path& Dir() const { return dir_; }
    const std::string& Text() const { return text_; }

    std::unique_ptr<Engine::Runtime> Start() const;

private:
    std::filesystem::path dir_;
    std::string text_;
};

} // namespace Bench
