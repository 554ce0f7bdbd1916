#pragma once

#include "engine/core/Callback.h"
#include "engine/render/Color.h"

#include <glm/glm.hpp>
#include <vector>

namespace Engine {

// Debug shapes: lines, wire boxes and wire spheres in world space, drawn over the scene
// while the window's debug view is on (F1). Components that draw them subscribe to
// `Requests` while they are enabled; it is raised once per drawn frame, so headless runs
// and windows with the view off pay nothing.
class DebugDraw {
public:
    struct LineShape {
        glm::vec3 from{0.0f};
        glm::vec3 to{0.0f};
        Color color;
    };

    static inline CallbackList<> Requests;

    static void Line(glm::vec3 from, glm::vec3 to, Color color);
    static void WireBox(glm::vec3 center, glm::vec3 size, Color color);
    static void WireSphere(glm::vec3 center, float radius, Color color);

    // For the host: asks every subscriber for its shapes, then hands them out.
    static const std::vector<LineShape>& Collect();
    static void ResetStatics();

private:
    static inline std::vector<LineShape> lines_;
};

} // namespace Engine
