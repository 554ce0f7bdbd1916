/*
 * Declares a label's fields to the type registry, those shared by graphics first.
 */
#include "engine/ui/Label.h"

namespace Engine {

ENGINE_REGISTER_COMPONENT(
    Label, "UI.Label",
    "A line of text in its element's rectangle; lets presses through unless told otherwise.")

void Label::Reflect(Fields<Label>& f) {
    ReflectGraphic(f);
    // Each range belongs to the field before it; SetFontSize does not apply it.
    f.Field("_text", &Label::_text)
        .Field("_fontSize", &Label::_fontSize)
        .Range(1, 1000)
        .Field("_outlineColor", &Label::_outlineColor)
        .Field("_outlineWidth", &Label::_outlineWidth)
        .Range(0, 50);
}

} // namespace Engine
