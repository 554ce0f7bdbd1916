#pragma once

#include <string>
#include <string_view>

namespace Engine {

// Line and column (1-based) of a value in a JSON text, by JSON pointer ("" is the whole
// document, "/objects/0/name" a member). The parser we use keeps no positions, so errors
// found after parsing look them up here. Nothing is stored per value: a lookup walks the
// text to the value, so the cost stays proportional to the file whatever its depth, and
// lookups happen only for errors. The text must be valid JSON without duplicate keys and
// must outlive the object.
class JsonPositions {
public:
    struct Position {
        int line = 0;
        int column = 0;
    };

    explicit JsonPositions(std::string_view text) : text_(text) {}
    // The position of the pointer, or of its nearest enclosing value that exists. A member
    // is reported at its key, where people look; an array item at its value.
    Position Find(std::string_view pointer) const;

private:
    std::string_view text_;
};

} // namespace Engine
