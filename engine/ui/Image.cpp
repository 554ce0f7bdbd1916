#include "engine/ui/Image.h"

namespace Engine {

ENGINE_REGISTER_COMPONENT(Image, "UI.Image")

void Image::Reflect(Fields<Image>& f) {
    ReflectGraphic(f);
}

} // namespace Engine
