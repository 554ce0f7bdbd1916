/*
 * Finds a JSON pointer's place by walking the text with a JsonCursor, one reference token at a
 * time. Find skips the members or items before the wanted one and goes down into it, while `found`
 * holds the deepest position matched so far. Whenever a token leads nowhere, that position is the
 * answer.
 */
#include "engine/scene/JsonPositions.h"

#include "engine/scene/JsonText.h"

#include <charconv>

namespace Engine {

namespace {
// The next reference token of a JSON pointer, unescaped; `pointer` moves past it.
std::string NextToken(std::string_view& pointer) {
    // Needs a pointer that starts with '/'. From "/objects/0/name" it returns "objects" and leaves
    // "/0/name".
    pointer.remove_prefix(1); // the '/'
    const size_t end = pointer.find('/');
    const std::string_view raw = pointer.substr(0, end);
    pointer.remove_prefix(end == std::string_view::npos ? pointer.size() : end);
    std::string token;
    for (size_t i = 0; i < raw.size(); ++i) {
        // Decoded in one pass from the left, so "~01" gives "~1" and is not decoded again to "/".
        if (raw[i] == '~' && i + 1 < raw.size() && (raw[i + 1] == '0' || raw[i + 1] == '1')) {
            token += raw[i + 1] == '0' ? '~' : '/';
            ++i;
        } else {
            token += raw[i];
        }
    }
    return token;
}
} // namespace

JsonPositions::Position JsonPositions::Find(std::string_view pointer) const {
    JsonCursor c(text_);
    c.SkipSpace();
    if (c.AtEnd()) {
        return {};
    }
    Position found{c.Line(), c.Column()};
    while (!pointer.empty() && pointer.front() == '/') {
        const std::string token = NextToken(pointer);
        c.SkipSpace();
        if (c.Peek() == '{') {
            c.Advance();
            bool matched = false;
            for (;;) {
                c.SkipSpace();
                if (c.Peek() == ',') {
                    c.Advance();
                    c.SkipSpace();
                }
                if (c.Peek() != '"') {
                    return found; // the end of the object: no such member
                }
                const Position keyPos{c.Line(), c.Column()};
                std::string key;
                if (!c.ReadString(&key)) {
                    return found;
                }
                c.SkipSpace();
                c.Advance(); // ':'
                // The key is compared after unescaping on both sides. On a match the cursor stays
                // just before the value, where the next token goes on.
                if (key == token) {
                    found = keyPos;
                    matched = true;
                    break;
                }
                if (!c.SkipValue()) {
                    return found;
                }
            }
            if (!matched) {
                return found;
            }
        } else if (c.Peek() == '[') {
            size_t index = 0;
            const auto parsed = std::from_chars(token.data(), token.data() + token.size(), index);
            // The whole token must be digits: "2x" or "-" names no item, so the array's own
            // position is returned.
            if (parsed.ec != std::errc{} || parsed.ptr != token.data() + token.size()) {
                return found;
            }
            c.Advance();
            for (size_t i = 0; i < index; ++i) {
                c.SkipSpace();
                if (c.Peek() == ']' || !c.SkipValue()) {
                    return found;
                }
                c.SkipSpace();
                if (c.Peek() != ',') {
                    return found;
                }
                c.Advance();
            }
            c.SkipSpace();
            // The index may equal the number of items, as 0 does for [], in which case the array's
            // position stands.
            if (c.Peek() == ']' || c.AtEnd()) {
                return found;
            }
            found = {c.Line(), c.Column()};
        } else {
            return found; // a scalar has no members
        }
    }
    return found;
}

} // namespace Engine
