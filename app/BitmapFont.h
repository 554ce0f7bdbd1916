#pragma once

namespace Runner {

// A tiny fixed-width font built into the program, for the text of the pictures it draws
// (maps of levels) without a font file or a text renderer.
struct BitmapFont {
    static constexpr int kColumns = 5;
    static constexpr int kRows = 8;
    // A glyph's cell, with a column and a row of space to the next.
    static constexpr int kAdvance = kColumns + 1;
    static constexpr int kLineHeight = kRows + 2;
    // The rows of `c`'s glyph, top first; bit 4 is the leftmost pixel.
    static const unsigned char* Glyph(char c);
};

} // namespace Runner
