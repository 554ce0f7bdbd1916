#pragma once

#include <glm/glm.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// A PNG decoded from bytes already read (stb_image, PNG only). Images larger than
// kMaxSide either way are refused before any pixel is allocated: sprites are interface
// images, and the bound keeps a forged header from asking for gigabytes.
struct PngImage {
    static constexpr int kMaxSide = 4096;

    glm::ivec2 size{0, 0};
    std::vector<unsigned char> rgba; // size.x * size.y * 4, rows top to bottom

    // The size from the header. Throws FieldError naming `name` for bytes that are not a
    // PNG or an image beyond the bound.
    static glm::ivec2 Size(std::string_view bytes, const std::string& name);
    // Every pixel. Throws FieldError naming `name` with stb_image's reason.
    static PngImage Decode(std::string_view bytes, const std::string& name);
};

} // namespace Engine
