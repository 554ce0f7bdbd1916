// The PNG decoder sprites go through, from bytes: an image is refused with its name, or
// decoded to exactly width x height RGBA pixels within the bound.
#include "engine/render/PngImage.h"
#include "engine/scene/ContentError.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string name = "sprites/Fuzz.png";
    try {
        const Engine::PngImage image = Engine::PngImage::Decode(Fuzz::Text(data, size), name);
        const glm::ivec2 s = image.size;
        if (s.x < 1 || s.y < 1 || s.x > Engine::PngImage::kMaxSide ||
            s.y > Engine::PngImage::kMaxSide ||
            image.rgba.size() != static_cast<size_t>(s.x) * static_cast<size_t>(s.y) * 4) {
            Fuzz::Broken("a decoded image of the wrong size",
                         std::to_string(s.x) + " x " + std::to_string(s.y));
        }
    } catch (const Engine::FieldError& e) {
        if (std::string(e.what()).find(name) == std::string::npos) {
            Fuzz::Broken("a refusal that does not name the sprite", e.what());
        }
    }
    return 0;
}
