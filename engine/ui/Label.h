#pragma once

#include "engine/ui/Graphic.h"

#include <string>
#include <string_view>

namespace Engine {

// A line of text in its element's rectangle. Unlike an image it lets presses through
// unless told otherwise: a caption over a control or over the play area must not swallow
// the finger.
class Label : public Graphic {
public:
    Label() : Graphic(false) {}

    const std::string& Text() const { return _text; }
    void SetText(std::string_view text) { _text.assign(text); }
    int FontSize() const { return _fontSize; }
    void SetFontSize(int size) { _fontSize = size; }
    // A rim of `_outlineColor`, `_outlineWidth` screen pixels wide, drawn around every
    // glyph, so the text reads over whatever the world shows behind it. None while the
    // colour is fully transparent (the default).
    const Color& OutlineColor() const { return _outlineColor; }
    float OutlineWidth() const { return _outlineWidth; }
    bool HasOutline() const { return _outlineColor.a > 0.0f && _outlineWidth > 0.0f; }

    static void Reflect(Fields<Label>& f);

private:
    std::string _text;
    int _fontSize = 36;
    Color _outlineColor{0, 0, 0, 0};
    float _outlineWidth = 4;
};

} // namespace Engine
