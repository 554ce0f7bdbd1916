#pragma once

#include <filesystem>
#include <vector>

namespace TestSupport {

// A PNG the program wrote (a screenshot, a level map), read back as 8-bit RGB, rows top to
// bottom; empty when the file is missing or not a PNG.
struct RgbPicture {
    int w = 0;
    int h = 0;
    std::vector<unsigned char> pixels;

    static RgbPicture Load(const std::filesystem::path& file);
};

} // namespace TestSupport
