#include "engine/render/PngImage.h"

#include "engine/scene/ContentError.h"

#include <climits>
#include <cstdint>

// The one translation unit that holds stb_image's implementation, for the engine and
// whatever links it.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_MAX_DIMENSIONS 4096
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wcast-align"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wnull-dereference"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

static_assert(STBI_MAX_DIMENSIONS == Engine::PngImage::kMaxSide);

namespace Engine {

namespace {

const stbi_uc* Bytes(std::string_view bytes) {
    return reinterpret_cast<const stbi_uc*>(bytes.data());
}

int Length(std::string_view bytes, const std::string& name) {
    if (bytes.size() > static_cast<size_t>(INT_MAX)) {
        throw FieldError("the sprite '" + name + "' is too large to be a sprite");
    }
    return static_cast<int>(bytes.size());
}

} // namespace

glm::ivec2 PngImage::Size(std::string_view bytes, const std::string& name) {
    // The signature, then the IHDR chunk: length, type, width, height (big-endian); read
    // here first so that a size beyond the bound is named as such.
    static constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
    if (bytes.size() < 24 || bytes.substr(0, 8) != kSignature || bytes.substr(12, 4) != "IHDR") {
        throw FieldError("the sprite '" + name + "' is not a PNG file");
    }
    auto word = [&](size_t at) {
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i) {
            v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        }
        return v;
    };
    const uint32_t w = word(16);
    const uint32_t h = word(20);
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) {
        throw FieldError("the sprite '" + name + "' is " + std::to_string(w) + " x " +
                         std::to_string(h) + " pixels (1 to " + std::to_string(kMaxSide) +
                         " each way)");
    }
    // Every chunk must lie within the bytes present: stb_image grows its buffer to a chunk's
    // stated length before it looks at the data (a 200-byte file asked for 2 GiB).
    for (size_t at = 8; at + 8 <= bytes.size();) {
        const uint32_t length = word(at);
        if (length > bytes.size() - at - 8 || bytes.size() - at - 8 - length < 4) {
            throw FieldError("the sprite '" + name + "' has a chunk of " + std::to_string(length) +
                             " bytes that runs past the end of the file");
        }
        if (bytes.substr(at + 4, 4) == "IEND") {
            break;
        }
        at += 12 + static_cast<size_t>(length);
    }
    int x = 0;
    int y = 0;
    int channels = 0;
    if (stbi_info_from_memory(Bytes(bytes), Length(bytes, name), &x, &y, &channels) == 0) {
        throw FieldError("the sprite '" + name + "' is not a PNG file that can be decoded (" +
                         stbi_failure_reason() + ")");
    }
    return {x, y};
}

PngImage PngImage::Decode(std::string_view bytes, const std::string& name) {
    PngImage image;
    image.size = Size(bytes, name);
    int w = 0;
    int h = 0;
    int channels = 0;
    stbi_uc* pixels =
        stbi_load_from_memory(Bytes(bytes), Length(bytes, name), &w, &h, &channels, 4);
    if (pixels == nullptr) {
        throw FieldError("cannot decode the sprite '" + name + "': " + stbi_failure_reason());
    }
    image.size = {w, h};
    image.rgba.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(pixels);
    return image;
}

} // namespace Engine
