/*
 * Keeps the list of enabled cameras and turns world positions into camera, viewport and screen
 * coordinates. Enabling and disabling maintain the list, from which the main camera is looked up
 * on each call. The projections go through the unshaken world-to-camera matrix, and the drawing
 * matrix adds the view offset to that same matrix.
 */
#include "engine/render/Camera.h"

#include "engine/runtime/Runtime.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Engine {

ENGINE_REGISTER_COMPONENT(Camera, "Camera", "A perspective camera looking along its object's +z.")

namespace {
// Enabled cameras in the order they were enabled.
std::vector<Camera*>& EnabledCameras() {
    // Built on first use, so it is ready whichever caller comes first. The pointers are not owned;
    // disabling a camera must take it out.
    static std::vector<Camera*> cameras;
    return cameras;
}
[[maybe_unused]] const bool kReset = RegisterStaticReset(&Camera::ResetStatics);
} // namespace

void Camera::Reflect(Fields<Camera>& f) {
    f.Field("_fieldOfView", &Camera::_fieldOfView)
        .Field("_nearClipPlane", &Camera::_nearClipPlane)
        .Field("_farClipPlane", &Camera::_farClipPlane);
}

void Camera::ResetStatics() {
    EnabledCameras().clear();
}

void Camera::OnEnable() {
    EnabledCameras().push_back(this);
}

void Camera::OnDisable() {
    auto& cameras = EnabledCameras();
    // Removal keeps the order of the rest, so the next tagged camera in line becomes the main one.
    cameras.erase(std::remove(cameras.begin(), cameras.end(), this), cameras.end());
}

Camera* Camera::Main() {
    for (Camera* c : EnabledCameras()) {
        if (c->IsActiveAndEnabled() && !c->IsBeingDestroyed() &&
            c->GetSceneObject().CompareTag("MainCamera")) {
            return c;
        }
    }
    return nullptr;
}

float Camera::Aspect() const {
    // Without a running game, or with a screen of no height, the picture counts as square, which
    // avoids a division by zero.
    if (!Runtime::HasCurrent()) {
        return 1;
    }
    const glm::ivec2 screen = Runtime::Current().ScreenSize();
    return screen.y > 0 ? static_cast<float>(screen.x) / static_cast<float>(screen.y) : 1.0f;
}

glm::mat4 Camera::WorldToCameraMatrix() const {
    const Transform& t = GetTransform();
    // The inverse rotation turns world axes into camera axes. The object's scale is left out, so
    // depth stays in world units.
    const glm::mat4 rotation = glm::mat4_cast(glm::inverse(t.Rotation()));
    glm::mat4 m = rotation;
    const glm::vec3 p = rotation * glm::vec4(-t.Position(), 0);
    m[3] = glm::vec4(p, 1);
    return m;
}

glm::mat4 Camera::ViewMatrix() const {
    glm::mat4 m = WorldToCameraMatrix();
    // Moving the camera right shifts everything it sees left, hence the subtraction. The matrix is
    // already in camera axes, so the offset needs no rotation.
    m[3] -= glm::vec4(_viewOffset, 0);
    return m;
}

glm::vec3 Camera::WorldToViewportPoint(glm::vec3 world) const {
    const glm::vec3 c = glm::vec3(WorldToCameraMatrix() * glm::vec4(world, 1));
    const float tanHalf = std::tan(glm::radians(_fieldOfView) * 0.5f);
    // On the camera's plane the projection is undefined; the point is pushed to infinity
    // on its side instead of dividing by zero.
    const float depth = std::abs(c.z) > 1e-12f ? c.z : std::copysign(1e-12f, c.z);
    const float x = c.x / (depth * tanHalf * Aspect());
    // With a 60 degree view the half-angle tangent is about 0.577, so a point 10 ahead and 5.77 up
    // gives 1, the top edge, which the next line maps to viewport 1.
    const float y = c.y / (depth * tanHalf);
    // The true depth is returned, not the adjusted one. Behind the camera x and y come out
    // mirrored, so callers should check the sign of z first.
    return {(x + 1) * 0.5f, (y + 1) * 0.5f, c.z};
}

glm::vec3 Camera::ViewportToScreenPoint(glm::vec3 viewport) const {
    const glm::vec2 screen =
        Runtime::HasCurrent() ? glm::vec2(Runtime::Current().ScreenSize()) : glm::vec2(0.0f);
    return {viewport.x * screen.x, viewport.y * screen.y, viewport.z};
}

glm::vec3 Camera::WorldToScreenPoint(glm::vec3 world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

} // namespace Engine
