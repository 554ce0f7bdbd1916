#pragma once

namespace ObstacleTests {

// Layers as the bundled project names them, no gravity (so pushes can be worked out by
// hand) and a main camera tag.
inline constexpr const char* kProject = R"({
  "scenes": ["scenes/Test.json"],
  "tags": ["Player", "MainCamera"],
  "layers": {"8": "Ground", "9": "Character", "10": "Obstacle"},
  "physics": {"gravity": [0, 0, 0]}
})";

} // namespace ObstacleTests
