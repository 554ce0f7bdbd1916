/*
 * Declares an image's fields to the type registry, those shared by graphics first.
 */
#include "engine/ui/Image.h"

namespace Engine {

ENGINE_REGISTER_COMPONENT(
    Image, "UI.Image",
    "A rectangle of one colour, or a sprite tinted by it; takes presses unless told otherwise.")

void Image::Reflect(Fields<Image>& f) {
    ReflectGraphic(f);
    // The range belongs to _border, named just before it.
    f.Field("_sprite", &Image::_sprite)
        .Field("_border", &Image::_border)
        .Range(0, 2048)
        .Field("_preserveAspect", &Image::_preserveAspect);
}

} // namespace Engine
