/*
 * Paints into a flat array of bytes, three to a pixel, row after row from the top. Shapes, text
 * and pasted pictures work out which pixels they cover and hand them one at a time to Blend, which
 * applies the clip and mixes the colour in, so later drawing goes over earlier. WritePng encodes
 * the result in memory before the file is touched.
 */
#include "app/Picture.h"

#include "app/BitmapFont.h"
#include "engine/store/WholeFile.h"

#include <algorithm>
#include <cmath>

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace Runner {

// Neither size may be negative, since the cast to size_t would make it huge. The clip starts as
// the whole picture, so drawing works without a call to Clip.
Picture::Picture(int width, int height, Rgb background)
    : width_(width), height_(height), clipX1_(width), clipY1_(height),
      pixels_(static_cast<size_t>(width) * static_cast<size_t>(height) * 3) {
    for (size_t i = 0; i < pixels_.size(); i += 3) {
        pixels_[i] = background.r;
        pixels_[i + 1] = background.g;
        pixels_[i + 2] = background.b;
    }
}

// Ignores the clip and checks nothing: x must be in [0, width_) and y in [0, height_).
Rgb Picture::At(int x, int y) const {
    const size_t i =
        (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 3;
    return {pixels_[i], pixels_[i + 1], pixels_[i + 2]};
}

// The limits are held inside the picture, so Blend's clip test also keeps its writes within
// pixels_. Each far edge is clamped from the near one, so reversed limits such as 50 to 20 give an
// empty clip.
void Picture::Clip(int x0, int y0, int x1, int y1) {
    clipX0_ = std::clamp(x0, 0, width_);
    clipY0_ = std::clamp(y0, 0, height_);
    clipX1_ = std::clamp(x1, clipX0_, width_);
    clipY1_ = std::clamp(y1, clipY0_, height_);
}

void Picture::Blend(int x, int y, Rgb colour, float opacity) {
    if (x < clipX0_ || y < clipY0_ || x >= clipX1_ || y >= clipY1_) {
        return;
    }
    const size_t i =
        (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 3;
    // Rounds to the nearest level: 100 towards 200 at 0.25 gives 125. Opacity must stay within 0
    // to 1, or the result can leave 0 to 255 and wrap in the cast.
    const auto mix = [opacity](std::uint8_t old, std::uint8_t now) {
        return static_cast<std::uint8_t>(std::lround(old + (now - old) * opacity));
    };
    pixels_[i] = mix(pixels_[i], colour.r);
    pixels_[i + 1] = mix(pixels_[i + 1], colour.g);
    pixels_[i + 2] = mix(pixels_[i + 2], colour.b);
}

void Picture::Fill(glm::vec2 lo, glm::vec2 hi, Rgb colour, float opacity) {
    // Pixels whose centres lie inside, so that neighbouring rectangles neither gap nor overlap.
    const int x0 = std::max(clipX0_, static_cast<int>(std::ceil(std::min(lo.x, hi.x) - 0.5f)));
    // The far edge rounds as the near one does: 1.5 to 3.5 covers pixels 1 and 2, and a rectangle
    // starting at 3.5 takes over at 3.
    const int x1 = std::min(clipX1_, static_cast<int>(std::ceil(std::max(lo.x, hi.x) - 0.5f)));
    const int y0 = std::max(clipY0_, static_cast<int>(std::ceil(std::min(lo.y, hi.y) - 0.5f)));
    const int y1 = std::min(clipY1_, static_cast<int>(std::ceil(std::max(lo.y, hi.y) - 0.5f)));
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            Blend(x, y, colour, opacity);
        }
    }
}

void Picture::Frame(glm::vec2 lo, glm::vec2 hi, Rgb colour, float thickness) {
    const glm::vec2 a = glm::min(lo, hi), b = glm::max(lo, hi);
    Fill(a, {b.x, a.y + thickness}, colour);
    Fill({a.x, b.y - thickness}, b, colour);
    Fill({a.x, a.y + thickness}, {a.x + thickness, b.y - thickness}, colour);
    Fill({b.x - thickness, a.y + thickness}, {b.x, b.y - thickness}, colour);
}

void Picture::Line(glm::vec2 a, glm::vec2 b, Rgb colour, float width, float opacity) {
    const float r = width * 0.5f;
    const int x0 = std::max(clipX0_, static_cast<int>(std::floor(std::min(a.x, b.x) - r)));
    const int x1 = std::min(clipX1_, static_cast<int>(std::ceil(std::max(a.x, b.x) + r)) + 1);
    const int y0 = std::max(clipY0_, static_cast<int>(std::floor(std::min(a.y, b.y) - r)));
    const int y1 = std::min(clipY1_, static_cast<int>(std::ceil(std::max(a.y, b.y) + r)) + 1);
    const glm::vec2 d = b - a;
    const float length2 = glm::dot(d, d);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const glm::vec2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            // How far along the segment its nearest point to the pixel's centre lies. Clamping
            // rounds the ends, and a segment of no length keeps 0, which avoids a division by zero
            // and lets Disc draw a circle.
            const float t = length2 > 0 ? std::clamp(glm::dot(p - a, d) / length2, 0.0f, 1.0f) : 0;
            if (glm::length(p - (a + d * t)) <= r) {
                Blend(x, y, colour, opacity);
            }
        }
    }
}

void Picture::Disc(glm::vec2 centre, float radius, Rgb colour, float opacity) {
    Line(centre, centre, colour, radius * 2, opacity);
}

int Picture::Text(int x, int y, std::string_view text, Rgb colour, int scale) {
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char* glyph = BitmapFont::Glyph(text[i]);
        const int left = x + static_cast<int>(i) * BitmapFont::kAdvance * scale;
        for (int row = 0; row < BitmapFont::kRows; ++row) {
            for (int column = 0; column < BitmapFont::kColumns; ++column) {
                // The highest of the kColumns bits is the leftmost column.
                if ((glyph[row] >> (BitmapFont::kColumns - 1 - column) & 1) == 0) {
                    continue;
                }
                for (int dy = 0; dy < scale; ++dy) {
                    for (int dx = 0; dx < scale; ++dx) {
                        Blend(left + column * scale + dx, y + row * scale + dy, colour, 1);
                    }
                }
            }
        }
    }
    return TextWidth(text, scale);
}

int Picture::TextWidth(std::string_view text, int scale) {
    // The last character gives up one font pixel: with an advance of 6, two characters at scale 2
    // would take (12 - 1) * 2 = 22 pixels.
    return text.empty() ? 0 : (static_cast<int>(text.size()) * BitmapFont::kAdvance - 1) * scale;
}

Picture Picture::Shrunk(int factor) const {
    // factor must be at least 1. Leftover columns and rows are dropped: 10 pixels by 4 give 2, and
    // the last two go unread.
    Picture small(std::max(1, width_ / factor), std::max(1, height_ / factor), {});
    for (int y = 0; y < small.height_; ++y) {
        for (int x = 0; x < small.width_; ++x) {
            int sum[3] = {0, 0, 0};
            for (int dy = 0; dy < factor; ++dy) {
                for (int dx = 0; dx < factor; ++dx) {
                    // The limits matter only when a side is shorter than factor: edge pixels are
                    // then counted again to fill the block.
                    const Rgb c = At(std::min(x * factor + dx, width_ - 1),
                                     std::min(y * factor + dy, height_ - 1));
                    sum[0] += c.r;
                    sum[1] += c.g;
                    sum[2] += c.b;
                }
            }
            const int n = factor * factor;
            small.Blend(x, y,
                        {static_cast<std::uint8_t>(sum[0] / n),
                         static_cast<std::uint8_t>(sum[1] / n),
                         static_cast<std::uint8_t>(sum[2] / n)},
                        1);
        }
    }
    return small;
}

void Picture::Paste(const Picture& other, int x, int y) {
    for (int row = 0; row < other.height_; ++row) {
        for (int column = 0; column < other.width_; ++column) {
            Blend(x + column, y + row, other.At(column, row), 1);
        }
    }
}

std::optional<std::string> Picture::WritePng(const std::filesystem::path& file) const {
    std::string bytes;
    const auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                   static_cast<size_t>(size));
    };
    // Rows follow each other without padding, so the stride is width_ * 3. A result of 0 means
    // failure, and nothing has been written to file by then.
    if (stbi_write_png_to_func(append, &bytes, width_, height_, 3, pixels_.data(), width_ * 3) ==
        0) {
        return "the PNG could not be encoded";
    }
    return Engine::WriteWholeFile(file, bytes);
}

} // namespace Runner
