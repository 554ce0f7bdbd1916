/*
 * Reads an image file into tightly packed 8-bit RGB through stb_image and returns an empty picture
 * when it cannot be decoded.
 */
#include "tests/support/RgbPicture.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace TestSupport {

RgbPicture RgbPicture::Load(const std::filesystem::path& file) {
    RgbPicture p;
    int channels = 0;
    unsigned char* data = stbi_load(file.c_str(), &p.w, &p.h, &channels, 3);
    if (data != nullptr) {
        // Three bytes a pixel, as asked of stbi_load whatever the file holds; the cast keeps the
        // product out of int.
        p.pixels.assign(data, data + static_cast<size_t>(p.w) * p.h * 3);
        stbi_image_free(data);
    } else {
        p.w = p.h = 0;
    }
    return p;
}

} // namespace TestSupport
