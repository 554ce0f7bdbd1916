#include "engine/render/PngImage.h"
#include "engine/scene/ContentError.h"
#include "tests/support/TestRuntime.h"

#include <gtest/gtest.h>

namespace {

// Sprites are decoded from the bytes the program read, never from the file again; a
// file cut short or with a forged header is refused with the sprite's name.
TEST(PngImage, DecodesTheBytesReadAndRefusesWhatIsCutShortOrForged) {
    const std::string png =
        TestSupport::ReadFile(TestSupport::BundledContent() / "sprites" / "Hand.png");
    const Engine::PngImage image = Engine::PngImage::Decode(png, "sprites/Hand.png");
    EXPECT_EQ(image.size, Engine::PngImage::Size(png, "sprites/Hand.png"));
    EXPECT_EQ(image.rgba.size(), static_cast<size_t>(image.size.x) * image.size.y * 4);

    std::string wide = png;
    wide.replace(16, 4, std::string("\x7f\xff\xff\xff", 4)); // 2^31 - 1 pixels across
    // A chunk after the header that claims 2 GiB in a file of a few hundred bytes.
    std::string claims = png.substr(0, 33) + std::string("\x7f\xff\xff\xf0IDAT", 8) + "xyz";
    const std::pair<std::string, const char*> bad[] = {
        {claims, "has a chunk of 2147483632 bytes that runs past the end of the file"},
        {png.substr(0, png.size() / 2), "runs past the end of the file"},
        {png.substr(0, 20), "the sprite 'x.png' is not a PNG file"},
        {wide, "is 2147483647 x"},
        {"", "the sprite 'x.png' is not a PNG file"},
    };
    for (const auto& [bytes, reason] : bad) {
        SCOPED_TRACE(reason);
        try {
            Engine::PngImage::Decode(bytes, "x.png");
            ADD_FAILURE() << "decoded";
        } catch (const Engine::FieldError& e) {
            EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
        }
    }
}

} // namespace
