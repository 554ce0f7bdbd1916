#pragma once

#include <glm/glm.hpp>

#include <string>

namespace Engine {

// An axis-aligned rectangle: the corner with the smallest coordinates, and the size.
struct Rect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    float XMin() const { return x; }
    float YMin() const { return y; }
    float XMax() const { return x + width; }
    float YMax() const { return y + height; }
    glm::vec2 Min() const { return {x, y}; }
    glm::vec2 Max() const { return {x + width, y + height}; }
    glm::vec2 Size() const { return {width, height}; }
    // Edges included.
    bool Contains(glm::vec2 p) const {
        return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
    }
    bool operator==(const Rect&) const = default;

    // "(x:0.00, y:0.00, width:1080.00, height:1920.00)"
    std::string ToString() const;
};

} // namespace Engine
