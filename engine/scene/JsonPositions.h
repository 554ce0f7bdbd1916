#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace Engine {

// Line and column (1-based) of every value in a JSON text, by JSON pointer ("" is the
// whole document, "/objects/0/name" a member). The parser we use keeps no positions, so
// errors found after parsing look them up here. The text must already be valid JSON.
class JsonPositions {
public:
    struct Position {
        int line = 0;
        int column = 0;
    };

    explicit JsonPositions(std::string_view text);
    // The position of the pointer, or of its nearest enclosing value that has one.
    Position Find(std::string_view pointer) const;

private:
    void Value(std::string pointer);
    void SkipSpace();
    std::string String();
    void Advance();
    Position Here() const { return {line_, column_}; }

    std::string_view text_;
    size_t pos_ = 0;
    int line_ = 1;
    int column_ = 1;
    std::map<std::string, Position, std::less<>> positions_;
};

// Parses a content file's text; bad JSON throws a ContentException naming `label`, the
// line and column, and the parser's reason.
nlohmann::json ParseContentJson(std::string_view text, const std::string& label);

} // namespace Engine
