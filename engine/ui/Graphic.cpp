/*
 * Looks up the graphic's rectangle on each call, keeping no pointer.
 */
#include "engine/ui/Graphic.h"

#include "engine/ui/RectTransform.h"

namespace Engine {

RectTransform* Graphic::Rect() const {
    return GetComponent<RectTransform>();
}

} // namespace Engine
