#pragma once

#include "engine/render/Sprite.h"
#include "engine/ui/Graphic.h"

namespace Engine {

// A rectangle of one colour, or a sprite tinted by that colour (each pixel multiplied by
// it, so a white sprite takes the colour, a coloured one is shaded by it). A sprite with
// a `_border` is drawn in nine slices: its corners keep their size (in the sprite's pixels,
// scaled with the screen) and its edges and middle stretch, so a rounded frame stays round
// at any size. `_preserveAspect` fits the whole sprite into the rectangle without
// stretching it. Takes presses unless told otherwise.
class Image : public Graphic {
public:
    Image() : Graphic(true) {}

    const Sprite& GetSprite() const { return _sprite; }
    void SetSprite(Sprite sprite) { _sprite = std::move(sprite); }
    int Border() const { return _border; }
    bool PreserveAspect() const { return _preserveAspect; }

    static void Reflect(Fields<Image>& f);

private:
    Sprite _sprite;
    int _border = 0;
    bool _preserveAspect = false;
};

} // namespace Engine
