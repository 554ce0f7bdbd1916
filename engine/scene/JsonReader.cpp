#include "engine/scene/JsonReader.h"

#include "engine/scene/ContentError.h"
#include "engine/scene/JsonText.h"
#include "engine/scene/RegularFile.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fmt/format.h>
#include <unordered_set>
#include <vector>

namespace Engine {

namespace {

// The parser keeps no positions, and it reports neither duplicate keys nor where a number
// overflowed; and the code that walks parsed values recurses. So the text is checked
// first, in one pass without recursion: nesting, keys, numbers. Anything else that is
// wrong is left to the parser, which names it.
class Checker {
public:
    Checker(std::string_view text, const std::string& label, const JsonKind& kind)
        : text_(text), c_(text), label_(label), kind_(kind) {}

    void Run() {
        // The parser allows a byte order mark; the checks must not stop at it.
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") {
            for (int i = 0; i < 3; ++i) {
                c_.Advance();
            }
        }
        c_.SkipSpace();
        if (!Value()) {
            return;
        }
        while (!frames_.empty()) {
            if (!Continue()) {
                return;
            }
        }
    }

private:
    struct Frame {
        bool object = false;
        size_t index = 0; // items seen, for the pointer of an array item
        std::string key;  // the member being read, for the pointer
        std::unordered_set<std::string> keys;
    };

    [[noreturn]] void Fail(int line, int column, std::string reason,
                           bool withPointer = true) const {
        std::string pointer;
        if (!withPointer) {
            throw ContentException(ContentError{label_, line, column, "", std::move(reason)});
        }
        for (const Frame& f : frames_) {
            pointer += "/";
            if (f.object) {
                for (char ch : f.key) {
                    pointer += ch == '~'   ? std::string("~0")
                               : ch == '/' ? "~1"
                                           : std::string(1, ch);
                }
            } else {
                pointer += std::to_string(f.index);
            }
        }
        throw ContentException(ContentError{label_, line, column, pointer, std::move(reason)});
    }

    // One value at the cursor. Containers open a frame and are continued by Continue.
    // False when the text is not well formed here: the parser will say how.
    bool Value() {
        c_.SkipSpace();
        const char ch = c_.Peek();
        if (ch == '{' || ch == '[') {
            if (static_cast<int>(frames_.size()) >= kind_.maxDepth) {
                Fail(c_.Line(), c_.Column(),
                     fmt::format("values nested more than {} deep", kind_.maxDepth), false);
            }
            c_.Advance();
            frames_.push_back(Frame{ch == '{', 0, {}, {}});
            return OpenFirst();
        }
        if (ch == '"') {
            return c_.ReadString(nullptr);
        }
        if (ch == '-' || (ch >= '0' && ch <= '9')) {
            const int line = c_.Line();
            const int column = c_.Column();
            const std::string number(c_.NumberText());
            const double d = std::strtod(number.c_str(), nullptr);
            if (!std::isfinite(d)) {
                Fail(line, column,
                     fmt::format("the number {} is too large to be read", number.substr(0, 40)));
            }
            return true;
        }
        return c_.SkipValue(); // true, false, null, or something the parser will name
    }

    // Just inside a '{' or '[': the first member or item, or the end.
    bool OpenFirst() {
        c_.SkipSpace();
        Frame& f = frames_.back();
        if (c_.Peek() == (f.object ? '}' : ']')) {
            c_.Advance();
            frames_.pop_back();
            return true;
        }
        return f.object ? Member() : Value();
    }

    bool Member() {
        c_.SkipSpace();
        const int line = c_.Line();
        const int column = c_.Column();
        std::string key;
        if (!c_.ReadString(&key)) {
            return false;
        }
        Frame& f = frames_.back();
        f.key = key;
        if (!f.keys.insert(std::move(key)).second) {
            Fail(line, column,
                 "the key \"" + f.key.substr(0, 60) +
                     "\" appears twice in one object (each key may appear once)");
        }
        c_.SkipSpace();
        if (c_.Peek() != ':') {
            return false;
        }
        c_.Advance();
        return Value();
    }

    // After a value inside the innermost open container: a ',' and the next one, or the
    // end of the container.
    bool Continue() {
        c_.SkipSpace();
        Frame& f = frames_.back();
        const char ch = c_.Peek();
        if (ch == (f.object ? '}' : ']')) {
            c_.Advance();
            frames_.pop_back();
            return true;
        }
        if (ch != ',') {
            return false;
        }
        c_.Advance();
        ++f.index;
        return f.object ? Member() : Value();
    }

    std::string_view text_;
    JsonCursor c_;
    const std::string& label_;
    const JsonKind& kind_;
    std::vector<Frame> frames_;
};

// The parser's byte offset as a line and a column.
void LineAndColumn(std::string_view text, size_t byte, int& line, int& column) {
    line = 1;
    column = 1;
    const size_t end = std::min(byte, text.size());
    for (size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            ++column;
        }
    }
}

std::string ParserReason(const nlohmann::json::exception& e) {
    // "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error ..."
    std::string reason = e.what();
    if (const auto bracket = reason.find("] "); bracket != std::string::npos) {
        reason = reason.substr(bracket + 2);
    }
    if (const auto colon = reason.find(": "); colon != std::string::npos) {
        reason = reason.substr(colon + 2);
    }
    return reason;
}

} // namespace

nlohmann::json ParseJson(std::string_view text, const std::string& label, const JsonKind& kind) {
    if (text.size() > kind.maxBytes) {
        throw ContentException(ContentError{label, 0, 0, "",
                                            fmt::format("the {} is {} bytes; at most {} are read",
                                                        kind.what, text.size(), kind.maxBytes)});
    }
    // The parser takes a NUL byte for the end of the text and would ignore what follows.
    if (const size_t nul = text.find('\0'); nul != std::string_view::npos) {
        int line = 0;
        int column = 0;
        LineAndColumn(text, nul, line, column);
        throw ContentException(
            ContentError{label, line, column, "", "a NUL byte, which no JSON text holds"});
    }
    Checker(text, label, kind).Run();
    try {
        return nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error& e) {
        int line = 0;
        int column = 0;
        LineAndColumn(text, e.byte > 0 ? e.byte - 1 : 0, line, column);
        throw ContentException(
            ContentError{label, line, column, "", "not valid JSON: " + ParserReason(e)});
    } catch (const nlohmann::json::exception& e) {
        // Out of range and the like: the checks above catch those they can place.
        throw ContentException(ContentError{label, 0, 0, "", "not valid JSON: " + ParserReason(e)});
    }
}

JsonFile ReadJsonFile(const std::filesystem::path& path, const std::string& label,
                      const JsonKind& kind) {
    FileRead read = ReadRegularFile(path, kind.maxBytes);
    if (read.status != FileRead::Status::Ok) {
        throw ContentException(ContentError{
            label, 0, 0, "", fmt::format("cannot read the {}: {}", kind.what, read.reason)});
    }
    JsonFile file;
    file.text = std::move(read.text);
    file.json = ParseJson(file.text, label, kind);
    return file;
}

} // namespace Engine
