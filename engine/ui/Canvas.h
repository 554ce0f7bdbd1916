#pragma once

#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"

namespace Engine {

// The root of an interface drawn in screen space: its rectangle is the screen, in pixels
// with the origin at the bottom left. Canvases with a higher sort order are drawn over
// (and take presses before) those with a lower one; among equals the later one is on top.
// Within a canvas, children are over their parents and later siblings over earlier ones.
class Canvas : public Component {
public:
    int SortOrder() const { return _sortOrder; }
    void SetSortOrder(int order) { _sortOrder = order; }

    void OnCreate() override;
    void OnDestroy() override;

    static void Reflect(Fields<Canvas>& f);

private:
    int _sortOrder = 0;
};

} // namespace Engine
