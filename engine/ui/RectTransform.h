#pragma once

#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/ui/Rect.h"

#include <array>
#include <cstdint>
#include <glm/glm.hpp>

namespace Engine {

class Canvas;

// The rectangle of an interface element, placed in its parent's rectangle. Anchors are
// fractions of the parent's rectangle; the anchored position puts the pivot relative to
// the point between the anchors; the size delta is what the size adds to the distance
// between the anchors. An element on a canvas, or with no rectangle above it, is placed
// in the screen. Units are pixels, origin at the bottom left.
//
// The object's transform carries the pivot's position: laying the element out writes
// its local x and y, and moving the transform later moves the element (the anchored
// position follows). An element is laid out as soon as its fields are set (scene load,
// copy, code), else on creation or when its geometry is first read.
class RectTransform : public Component {
public:
    glm::vec2 AnchorMin() const { return _anchorMin; }
    glm::vec2 AnchorMax() const { return _anchorMax; }
    glm::vec2 Pivot() const { return _pivot; }
    glm::vec2 SizeDelta() const { return _sizeDelta; }
    glm::vec2 AnchoredPosition() const;
    // The edges relative to the anchors: lower left and upper right.
    glm::vec2 OffsetMin() const { return AnchoredPosition() - _sizeDelta * _pivot; }
    glm::vec2 OffsetMax() const {
        return AnchoredPosition() + _sizeDelta * (glm::vec2(1.0f) - _pivot);
    }

    void SetAnchorMin(glm::vec2 anchor);
    void SetAnchorMax(glm::vec2 anchor);
    void SetAnchors(glm::vec2 min, glm::vec2 max);
    void SetPivot(glm::vec2 pivot);
    void SetSizeDelta(glm::vec2 sizeDelta);
    void SetAnchoredPosition(glm::vec2 position);
    void SetOffsets(glm::vec2 offsetMin, glm::vec2 offsetMax);

    glm::vec2 Size() const;
    // The rectangle in the element's own space, the pivot at the origin.
    Rect LocalRect() const;
    // Lower left, upper left, upper right, lower right, in world space (pixels on a
    // screen-space canvas).
    std::array<glm::vec3, 4> WorldCorners() const;
    bool ContainsScreenPoint(glm::vec2 point) const;

    // Places the transform from the anchors and the anchored position, and the elements
    // below, whose places depend on this one's size.
    void Layout();

    void OnCreate() override;

    static void Reflect(Fields<RectTransform>& f);

private:
    static FieldInfo LayoutField(std::string name, glm::vec2 RectTransform::*member);
    RectTransform* ParentRect() const;
    bool IsCanvasRoot() const;
    Canvas* OwnCanvas() const;
    glm::vec2 ReferencePoint() const;
    void Place(glm::vec2 anchored);
    void EnsureLaidOut() const;

    glm::vec2 _anchorMin{0.5f, 0.5f};
    glm::vec2 _anchorMax{0.5f, 0.5f};
    glm::vec2 _anchoredPosition{0, 0};
    glm::vec2 _sizeDelta{100, 100};
    glm::vec2 _pivot{0.5f, 0.5f};

    bool laidOut_ = false;
    glm::vec2 layoutReference_{0, 0}; // the reference point the transform was placed from

    // The parent's rectangle and this object's canvas as last looked up: a layout asks for
    // them at every level up to the canvas each time an element moves, and finding a
    // component by its type walks the bases of every component's type on the object. Each
    // is checked before use: one found holds while it lives and is not going (and the
    // parent is the same object); none found holds while no component has been attached
    // since (SceneObject::AttachCount, kept with each; 0 for never looked up, as the count
    // is at least 1 once this component is attached).
    mutable Ref<SceneObject> parentObject_;
    mutable Ref<RectTransform> parentRect_;
    mutable std::uint64_t parentLookedUpAt_ = 0;
    mutable Ref<Canvas> canvas_;
    mutable std::uint64_t canvasLookedUpAt_ = 0;
};

} // namespace Engine
