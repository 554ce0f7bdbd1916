#pragma once

#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"

#include <glm/glm.hpp>

namespace Engine {

// A perspective camera looking along its object's +z, with +y up and +x to the right of
// the picture. The aspect ratio is the screen's. The main camera is the first enabled
// camera, in the order cameras were enabled, on an active object tagged "MainCamera".
class Camera : public Component {
public:
    static Camera* Main();

    // Vertical field of view, degrees.
    float FieldOfView() const { return _fieldOfView; }
    void SetFieldOfView(float degrees) { _fieldOfView = degrees; }
    float NearClipPlane() const { return _nearClipPlane; }
    float FarClipPlane() const { return _farClipPlane; }
    // Screen width over height.
    float Aspect() const;

    // x and y from 0 to 1 across the picture, (0, 0) at the bottom left; z is the depth in
    // front of the camera in world units (negative behind it).
    glm::vec3 WorldToViewportPoint(glm::vec3 world) const;
    // The same in screen pixels, origin at the bottom left; z as above.
    glm::vec3 WorldToScreenPoint(glm::vec3 world) const;
    glm::vec3 ViewportToScreenPoint(glm::vec3 viewport) const;

    // World to camera space (the camera's axes, unscaled).
    glm::mat4 WorldToCameraMatrix() const;
    // What the picture is drawn with: the camera moved by its view offset (a shake), in its
    // own axes. The projections above leave the offset out, so what the game measures on
    // the screen does not shake.
    glm::mat4 ViewMatrix() const;
    glm::vec3 ViewOffset() const { return _viewOffset; }
    void SetViewOffset(glm::vec3 offset) { _viewOffset = offset; }

    void OnEnable() override;
    void OnDisable() override;

    static void Reflect(Fields<Camera>& f);
    static void ResetStatics();

private:
    float _fieldOfView = 60;
    float _nearClipPlane = 0.3f;
    float _farClipPlane = 1000;
    glm::vec3 _viewOffset{0.0f};
};

} // namespace Engine
