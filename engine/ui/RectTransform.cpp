/*
 * Computes an element's size and place from its parent's rectangle and writes the place into its
 * Transform. Before the first layout _anchoredPosition holds the position; afterwards the
 * Transform does, and the anchored position is its distance from layoutReference_. Place does
 * every layout and passes it on to child elements already laid out. Setters just store their value
 * until then, while reading or copying a field lays out at once.
 */
#include "engine/ui/RectTransform.h"

#include "engine/runtime/Runtime.h"
#include "engine/ui/Canvas.h"

namespace Engine {

ENGINE_REGISTER_COMPONENT(RectTransform, "UI.RectTransform",
                          "The rectangle of an interface element inside its parent's: anchors, "
                          "offsets, size and pivot, in pixels.")

void RectTransform::Reflect(Fields<RectTransform>& f) {
    f.fields->push_back(LayoutField("_anchorMin", &RectTransform::_anchorMin));
    f.fields->push_back(LayoutField("_anchorMax", &RectTransform::_anchorMax));
    f.fields->push_back(LayoutField("_anchoredPosition", &RectTransform::_anchoredPosition));
    f.fields->push_back(LayoutField("_sizeDelta", &RectTransform::_sizeDelta));
    f.fields->push_back(LayoutField("_pivot", &RectTransform::_pivot));
}

// Setting a field from a file or a copy lays the element out at once, as a setter does:
// code that moves a freshly copied element before it is created must not see the move
// undone by a later layout. The anchored position is written and copied as it stands, so
// an element moved after layout keeps its place.
FieldInfo RectTransform::LayoutField(std::string name, glm::vec2 RectTransform::*member) {
    const bool isAnchored = member == &RectTransform::_anchoredPosition;
    FieldInfo info;
    info.name = std::move(name);
    info.kind = &FieldCodec<glm::vec2>::Kind;
    // Reading any other field keeps the anchored position, so the element follows its new anchors,
    // size or pivot.
    info.read = [member, isAnchored](void* self, const Json& j, ReadContext& ctx) {
        auto* rect = static_cast<RectTransform*>(self);
        const glm::vec2 anchored = rect->AnchoredPosition();
        FieldCodec<glm::vec2>::Read(rect->*member, j, ctx);
        rect->Place(isAnchored ? rect->_anchoredPosition : anchored);
    };
    // The position is taken from the Transform once laid out, so a move made there is saved too.
    info.write = [member, isAnchored](const void* self, WriteContext& ctx) {
        const auto* rect = static_cast<const RectTransform*>(self);
        return FieldCodec<glm::vec2>::Write(isAnchored ? rect->AnchoredPosition() : rect->*member,
                                            ctx);
    };
    info.copy = [member, isAnchored](const void* from, void* to, CopyContext&) {
        const auto* source = static_cast<const RectTransform*>(from);
        auto* rect = static_cast<RectTransform*>(to);
        const glm::vec2 value = isAnchored ? source->AnchoredPosition() : source->*member;
        const glm::vec2 anchored = rect->AnchoredPosition();
        rect->*member = value;
        rect->Place(isAnchored ? value : anchored);
    };
    return info;
}

void RectTransform::OnCreate() {
    // A field read, a copy or an early geometry query may have laid it out already.
    if (!laidOut_) {
        Layout();
    }
}

namespace {

// Whether a component lookup made earlier still gives what a lookup now would: a component
// found is the first of its type on the object until it goes, and none found stays none
// until a component is attached somewhere.
template <class T> bool StillHolds(const Ref<T>& found, std::uint64_t lookedUpAt) {
    // Zero is treated as no lookup made yet.
    if (lookedUpAt == 0) {
        return false;
    }
    // With nothing found, an attach anywhere changes the count and forces a new lookup.
    if (found.GetHandle() == Handle{}) {
        return lookedUpAt == SceneObject::AttachCount();
    }
    const T* component = found.Get();
    return component != nullptr && !component->IsBeingDestroyed();
}

} // namespace

RectTransform* RectTransform::ParentRect() const {
    SceneObject* parent = GetSceneObject().Parent();
    const Handle parentHandle = parent ? parent->GetHandle() : Handle{};
    // Looked up again when the object has another parent or the earlier answer no longer holds.
    // Only the direct parent is asked, not objects further up.
    if (parentObject_.GetHandle() != parentHandle || !StillHolds(parentRect_, parentLookedUpAt_)) {
        parentObject_ = parent;
        parentRect_ = parent ? parent->GetComponent<RectTransform>() : nullptr;
        parentLookedUpAt_ = SceneObject::AttachCount();
    }
    return parentRect_.Get();
}

Canvas* RectTransform::OwnCanvas() const {
    if (!StillHolds(canvas_, canvasLookedUpAt_)) {
        canvas_ = GetComponent<Canvas>();
        canvasLookedUpAt_ = SceneObject::AttachCount();
    }
    return canvas_.Get();
}

bool RectTransform::IsCanvasRoot() const {
    return OwnCanvas() != nullptr;
}

glm::vec2 RectTransform::Size() const {
    const glm::vec2 screen =
        Runtime::HasCurrent() ? glm::vec2(Runtime::Current().ScreenSize()) : glm::vec2(0.0f);
    if (IsCanvasRoot()) {
        return screen;
    }
    const RectTransform* parent = ParentRect();
    const glm::vec2 parentSize = parent ? parent->Size() : screen;
    // With a parent 1000 wide, anchors 0.25 and 0.75 and a size delta of -20, the width is 1000 *
    // 0.5 - 20 = 480. Equal anchors leave just the size delta.
    return parentSize * (_anchorMax - _anchorMin) + _sizeDelta;
}

Rect RectTransform::LocalRect() const {
    const glm::vec2 size = Size();
    // The pivot is the local origin: a width of 200 with pivot 0.5 runs from -100 to 100.
    const glm::vec2 min = -_pivot * size;
    return {min.x, min.y, size.x, size.y};
}

// The point, in the parent's local space, where the pivot lies when the anchored position is zero.
// For a parent 1000 wide with pivot 0.5, anchors 0.25 and 0.75 and own pivot 0 give -500 + 1000 *
// 0.25 = -250.
glm::vec2 RectTransform::ReferencePoint() const {
    const RectTransform* parent = ParentRect();
    glm::vec2 parentMin{0, 0};
    glm::vec2 parentSize =
        Runtime::HasCurrent() ? glm::vec2(Runtime::Current().ScreenSize()) : glm::vec2(0.0f);
    if (parent != nullptr) {
        parentSize = parent->Size();
        parentMin = -parent->Pivot() * parentSize;
    }
    return parentMin + parentSize * glm::mix(_anchorMin, _anchorMax, _pivot);
}

glm::vec2 RectTransform::AnchoredPosition() const {
    // A canvas root's Transform is set from the screen, so only the stored value tells its
    // anchored position.
    if (!laidOut_ || IsCanvasRoot()) {
        return _anchoredPosition;
    }
    return glm::vec2(GetTransform().LocalPosition()) - layoutReference_;
}

void RectTransform::Place(glm::vec2 anchored) {
    _anchoredPosition = anchored;
    laidOut_ = true;
    Transform& t = GetTransform();
    if (IsCanvasRoot()) {
        // A screen-space canvas covers the screen whatever its parents are.
        const glm::vec2 p = _pivot * Size();
        t.SetPosition({p.x, p.y, t.Position().z});
        // Read after SetPosition, since it records the local position that call produced.
        layoutReference_ = glm::vec2(t.LocalPosition());
    } else {
        const glm::vec2 ref = ReferencePoint();
        const glm::vec3 local = t.LocalPosition();
        // Kept so that AnchoredPosition still subtracts the reference this layout used, even after
        // the parent has changed size.
        layoutReference_ = ref;
        t.SetLocalPosition({ref.x + anchored.x, ref.y + anchored.y, local.z});
    }
    for (Transform* child : t.Children()) {
        // Children not yet laid out are left to their own creation or to EnsureLaidOut.
        if (auto* rect = child->GetSceneObject().GetComponent<RectTransform>();
            rect != nullptr && rect->laidOut_) {
            rect->Layout();
        }
    }
}

void RectTransform::Layout() {
    // The position is worked out from the old reference before Place replaces it, so a move made
    // through the Transform survives the layout.
    Place(AnchoredPosition());
}

void RectTransform::EnsureLaidOut() const {
    if (laidOut_) {
        return;
    }
    // Laying out only writes what creation would have written; reading geometry early
    // must not give another answer than reading it later.
    if (RectTransform* parent = ParentRect()) {
        // Parents come first because world geometry also depends on their Transforms.
        parent->EnsureLaidOut();
    }
    const_cast<RectTransform*>(this)->Layout();
}

void RectTransform::SetAnchorMin(glm::vec2 anchor) {
    SetAnchors(anchor, _anchorMax);
}

void RectTransform::SetAnchorMax(glm::vec2 anchor) {
    SetAnchors(_anchorMin, anchor);
}

// The anchored position is kept, not the place on screen: with a parent 1000 wide and pivot 0,
// moving both anchors from 0 to 1 takes an element from 10 to 1010.
void RectTransform::SetAnchors(glm::vec2 min, glm::vec2 max) {
    const glm::vec2 anchored = AnchoredPosition();
    _anchorMin = min;
    _anchorMax = max;
    if (laidOut_) {
        Place(anchored);
    }
}

void RectTransform::SetPivot(glm::vec2 pivot) {
    const glm::vec2 anchored = AnchoredPosition();
    _pivot = pivot;
    // With equal anchors the pivot point stays put and the rectangle shifts around it.
    if (laidOut_) {
        Place(anchored);
    }
}

void RectTransform::SetSizeDelta(glm::vec2 sizeDelta) {
    const glm::vec2 anchored = AnchoredPosition();
    _sizeDelta = sizeDelta;
    if (laidOut_) {
        Place(anchored);
    }
}

void RectTransform::SetAnchoredPosition(glm::vec2 position) {
    if (laidOut_) {
        Place(position);
    } else {
        _anchoredPosition = position;
    }
}

void RectTransform::SetOffsets(glm::vec2 offsetMin, glm::vec2 offsetMax) {
    // Stored without a layout, as the next call does one with both values. Offsets 10 and -10 with
    // pivot 0.5 give a size delta of -20 and a position of 10 - 10 = 0.
    _sizeDelta = offsetMax - offsetMin;
    SetAnchoredPosition(offsetMin + _sizeDelta * _pivot);
}

std::array<glm::vec3, 4> RectTransform::WorldCorners() const {
    EnsureLaidOut();
    const Rect r = LocalRect();
    const Transform& t = GetTransform();
    // The order is bottom left, top left, top right, bottom right, before any rotation.
    return {t.TransformPoint({r.XMin(), r.YMin(), 0}), t.TransformPoint({r.XMin(), r.YMax(), 0}),
            t.TransformPoint({r.XMax(), r.YMax(), 0}), t.TransformPoint({r.XMax(), r.YMin(), 0})};
}

bool RectTransform::ContainsScreenPoint(glm::vec2 point) const {
    EnsureLaidOut();
    const Transform& t = GetTransform();
    // The point is taken into local space at the element's own depth, so its scale and rotation
    // count in the test.
    const glm::vec3 local = t.InverseTransformPoint({point.x, point.y, t.Position().z});
    return LocalRect().Contains({local.x, local.y});
}

} // namespace Engine
