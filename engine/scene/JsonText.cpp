/*
 * Walks JSON text with a cursor, decoding strings and stepping over whole values without building
 * a tree. Every move goes through Advance, so offset, line and column stay in step. SkipValue
 * hands strings to ReadString, which keeps brackets and commas inside quotes from counting as
 * structure. ReadString in turn gets its decoded characters from SimpleEscape and AppendUtf8. A
 * call that fails leaves the cursor where it stopped, not where it began.
 */
#include "engine/scene/JsonText.h"

#include "engine/core/HexDigit.h"

#include <cstdint>

namespace Engine {

void JsonCursor::Advance() {
    if (pos_ < text_.size()) {
        if (text_[pos_] == '\n') {
            ++line_;
            column_ = 1;
        } else if ((static_cast<unsigned char>(text_[pos_]) & 0xC0) != 0x80) {
            ++column_;
        }
        ++pos_;
    }
}

void JsonCursor::SkipSpace() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                   text_[pos_] == '\n' || text_[pos_] == '\r')) {
        Advance();
    }
}

// The code point's size picks one to four bytes, the first carrying the high bits and each later
// one six more. U+20AC takes the three-byte branch and gives E2 82 AC. Surrogates are not refused
// here; ReadString does that before calling.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

char SimpleEscape(char letter) {
    switch (letter) {
    case '"':
    case '\\':
    case '/':
        return letter;
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    default:
        return '\0';
    }
}

// With a null out the string is checked and passed over but not stored. Otherwise characters are
// appended, so earlier contents stay, and a failure leaves the part decoded so far.
bool JsonCursor::ReadString(std::string* out) {
    if (Peek() != '"') {
        return false;
    }
    Advance();
    auto hex4 = [this](std::uint32_t& value) {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = HexDigit(Peek());
            if (d < 0) {
                return false;
            }
            value = value * 16 + static_cast<std::uint32_t>(d);
            Advance();
        }
        return true;
    };
    while (!AtEnd()) {
        const char c = Peek();
        if (c == '"') {
            Advance();
            return true;
        }
        // A raw control character, such as an unescaped newline, is not allowed in a JSON string.
        // The cast keeps UTF-8 bytes from 0x80 up, negative where char is signed, from being taken
        // for one.
        if (static_cast<unsigned char>(c) < 0x20) {
            return false;
        }
        if (c != '\\') {
            if (out) {
                *out += c;
            }
            Advance();
            continue;
        }
        Advance();
        // If the text ends after the backslash, this is '\0', the next Advance does nothing and
        // the switch below refuses it.
        const char e = Peek();
        Advance();
        if (const char plain = SimpleEscape(e); plain != '\0') {
            if (out) {
                *out += plain;
            }
            continue;
        }
        switch (e) {
        case 'u': {
            std::uint32_t cp = 0;
            if (!hex4(cp)) {
                return false;
            }
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                std::uint32_t low = 0;
                if (Peek() != '\\') {
                    return false;
                }
                Advance();
                if (Peek() != 'u') {
                    return false;
                }
                Advance();
                if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) {
                    return false;
                }
                // Each half of the pair carries ten bits: D83D and DE00 give 0x10000 + 0xF400 +
                // 0x200 = 0x1F600.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                return false;
            }
            if (out) {
                AppendUtf8(*out, cp);
            }
            continue;
        }
        default:
            return false;
        }
    }
    return false;
}

// Gathers number characters without checking their order, so "1-2" comes back whole. The result is
// a view into the cursor's text, and is empty when no such character is at the cursor.
std::string_view JsonCursor::NumberText() {
    const size_t start = pos_;
    while (!AtEnd()) {
        const char c = Peek();
        if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E') {
            Advance();
        } else {
            break;
        }
    }
    return text_.substr(start, pos_ - start);
}

// The depth counter stands in for recursion: over {"a":[1]} it goes 1, 2, 1, 0 and the loop ends.
// A plain value leaves it at 0, so one pass is enough.
bool JsonCursor::SkipValue() {
    SkipSpace();
    int depth = 0;
    do {
        SkipSpace();
        const char c = Peek();
        if (c == '"') {
            if (!ReadString(nullptr)) {
                return false;
            }
        } else if (c == '{' || c == '[') {
            ++depth;
            Advance();
        } else if (c == '}' || c == ']') {
            // At depth 0 a closing bracket belongs to whatever encloses the cursor, so there is no
            // value here to skip.
            if (depth == 0) {
                return false;
            }
            --depth;
            Advance();
        } else if (c == ',' || c == ':') {
            if (depth == 0) {
                return false;
            }
            Advance();
        } else if (AtEnd()) {
            return false;
        } else {
            const size_t before = pos_;
            while (!AtEnd() && Peek() != ',' && Peek() != '}' && Peek() != ']' && Peek() != ' ' &&
                   Peek() != '\n' && Peek() != '\r' && Peek() != '\t' && Peek() != ':') {
                Advance();
            }
            if (pos_ == before) {
                return false;
            }
        }
    } while (depth > 0);
    return true;
}

} // namespace Engine
