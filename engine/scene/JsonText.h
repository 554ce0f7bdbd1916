#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Engine {

// A code point (at most U+10FFFF) appended in UTF-8.
void AppendUtf8(std::string& out, std::uint32_t codePoint);
// The character a one-letter escape stands for (the 'n' of "\\n"); '\0' for any other
// letter, 'u' included.
char SimpleEscape(char letter);

// A cursor over JSON text that keeps line and column (columns count characters, not
// UTF-8 continuation bytes). Shared by the reader's checks and the position lookup.
class JsonCursor {
public:
    explicit JsonCursor(std::string_view text) : text_(text) {}

    bool AtEnd() const { return pos_ >= text_.size(); }
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
    size_t Offset() const { return pos_; }
    int Line() const { return line_; }
    int Column() const { return column_; }
    void Advance();
    void SkipSpace();
    // At a '"': reads the string with its escapes decoded (UTF-8). False, with the cursor
    // somewhere inside, when the string is not well formed.
    bool ReadString(std::string* out);
    // Skips one value of any kind (nested ones without recursion). False when the text is
    // not well formed there.
    bool SkipValue();
    // At the first character of a number: its text.
    std::string_view NumberText();

private:
    std::string_view text_;
    size_t pos_ = 0;
    int line_ = 1;
    int column_ = 1;
};

} // namespace Engine
