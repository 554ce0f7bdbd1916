#pragma once

#include "engine/ui/Graphic.h"

namespace Engine {

// A rectangle of one colour. Takes presses unless told otherwise.
class Image : public Graphic {
public:
    Image() : Graphic(true) {}

    static void Reflect(Fields<Image>& f);
};

} // namespace Engine
