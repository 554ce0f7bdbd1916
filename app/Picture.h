#pragma once

#include <cstdint>
#include <filesystem>
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Runner {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
};

// An RGB picture drawn in pixels (x right, y down) by the tools that report on levels:
// filled and framed rectangles, thick lines, discs and text in the built-in bitmap font,
// everything kept inside a clipping rectangle and blended by an opacity.
class Picture {
public:
    Picture(int width, int height, Rgb background);

    int Width() const { return width_; }
    int Height() const { return height_; }
    Rgb At(int x, int y) const;

    // Drawing stays inside [x0, x1) x [y0, y1) until the clip is cleared.
    void Clip(int x0, int y0, int x1, int y1);
    void ClearClip() { Clip(0, 0, width_, height_); }

    void Fill(glm::vec2 lo, glm::vec2 hi, Rgb colour, float opacity = 1);
    void Frame(glm::vec2 lo, glm::vec2 hi, Rgb colour, float thickness = 1);
    void Line(glm::vec2 a, glm::vec2 b, Rgb colour, float width = 1, float opacity = 1);
    void Disc(glm::vec2 centre, float radius, Rgb colour, float opacity = 1);
    // Text from (x, y), its top left, each font pixel `scale` pixels wide; returns its width.
    int Text(int x, int y, std::string_view text, Rgb colour, int scale = 1);
    static int TextWidth(std::string_view text, int scale = 1);

    // A copy `factor` times smaller each way, each pixel the mean of the ones it covers.
    Picture Shrunk(int factor) const;
    void Paste(const Picture& other, int x, int y);

    // Writes the picture as a PNG through a temporary file renamed over `file`. Returns why
    // it could not be written.
    std::optional<std::string> WritePng(const std::filesystem::path& file) const;

private:
    void Blend(int x, int y, Rgb colour, float opacity);

    int width_, height_;
    int clipX0_ = 0, clipY0_ = 0, clipX1_, clipY1_;
    std::vector<std::uint8_t> pixels_;
};

} // namespace Runner
