#pragma once

#include "engine/core/Component.h"
#include "engine/render/Color.h"
#include "engine/scene/TypeRegistry.h"

namespace Engine {

class RectTransform;

// Something drawn in an element's rectangle. A graphic that is a raycast target takes
// presses: the interface sends a press to the topmost one under the pointer, even when
// it is fully transparent (an invisible input surface is one).
class Graphic : public Component {
public:
    const Color& GetColor() const { return _color; }
    void SetColor(const Color& color) { _color = color; }
    bool RaycastTarget() const { return _raycastTarget; }
    void SetRaycastTarget(bool takesPresses) { _raycastTarget = takesPresses; }
    // The element's rectangle (on the same object), or none.
    RectTransform* Rect() const;

protected:
    explicit Graphic(bool raycastTarget) : _raycastTarget(raycastTarget) {}

    template <class T> static void ReflectGraphic(Fields<T>& f) {
        f.Field("_color", &Graphic::_color).Field("_raycastTarget", &Graphic::_raycastTarget);
    }

private:
    Color _color;
    bool _raycastTarget;
};

} // namespace Engine
