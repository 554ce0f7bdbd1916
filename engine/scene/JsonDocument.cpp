/*
 * Parses JSON text into the flat node array that JsonValue reads. The parser holds finished values
 * on stack_ and unfinished containers on open_; Close moves a container's children into nodes_ as
 * one contiguous run and leaves a single node for it on the stack, so children come before their
 * parent and the root comes last. Nodes refer to children by index and to strings by pointer,
 * either into the caller's text or into decoded_. When the parser refuses a text, the constructor
 * passes it to ParseJson to have the error thrown.
 */
#include "engine/scene/JsonDocument.h"

#include "engine/core/FloatText.h"
#include "engine/core/HexDigit.h"
#include "engine/scene/ContentError.h"
#include "engine/scene/JsonText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace Engine {

// One pass over the text without recursion: values are gathered on a stack, and a container
// that closes moves its children, in key order for an object, to the document's array.
class JsonDocumentParser {
public:
    JsonDocumentParser(JsonDocument& doc, std::string_view text, int maxDepth)
        : doc_(doc), text_(text), maxDepth_(maxDepth) {}

    // Each turn of the loop ends the innermost container or reads one more member or item of it.
    // For {"a":[1]} the stack grows to a, 1; the ']' moves 1 to nodes_[0] and leaves a, array; the
    // '}' moves those to nodes_[1] and [2] and leaves the object, which becomes nodes_[3], the
    // root.
    bool Run() {
        // Only an estimate, one node per 12 bytes (1200 bytes reserve 101). The array may still
        // grow and move, which is harmless because nodes name their children by index.
        doc_.nodes_.reserve(text_.size() / 12 + 1);
        // A byte order mark, which the parser also allows.
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") {
            pos_ = 3;
        }
        if (!Value()) {
            return false;
        }
        while (!open_.empty()) {
            SkipSpace();
            Open& top = open_.back();
            const char c = Peek();
            if (c == (top.object ? '}' : ']')) {
                ++pos_;
                if (!Close()) {
                    return false;
                }
                continue;
            }
            // An end bracket is looked for only before the comma. In [1,] the comma is taken and
            // Value then meets the ']', which starts no value, so a trailing comma is refused.
            if (top.count > 0) {
                if (c != ',') {
                    return false;
                }
                ++pos_;
                SkipSpace();
            }
            // Counted before Value runs: Value may push to open_ and move its elements, after
            // which `top` must not be used.
            ++top.count;
            if (top.object) {
                Node key;
                if (Peek() != '"' || !String(key)) {
                    return false;
                }
                // The key goes on the stack just before its value, so an object's children lie
                // there as key, value pairs, as Close expects.
                stack_.push_back(key);
                SkipSpace();
                if (Peek() != ':') {
                    return false;
                }
                ++pos_;
            }
            if (!Value()) {
                return false;
            }
        }
        SkipSpace();
        // Only white space may follow the root. This also catches a NUL byte there, which Peek
        // cannot tell from the end of the text.
        if (pos_ != text_.size()) {
            return false;
        }
        doc_.root_ = doc_.nodes_.size();
        doc_.nodes_.push_back(stack_.back());
        return true;
    }

    // Where the parser stood when it gave up, in bytes; the constructor turns it into a line and a
    // column.
    size_t Offset() const { return pos_; }

private:
    using Node = JsonDocument::Node;
    using Kind = JsonValue::Kind;
    // An object has two stack nodes per member, so its children take 2 * count places from
    // `begin`, an array's take count.
    struct Open {
        bool object = false;
        size_t begin = 0; // the first child on the stack
        size_t count = 0; // members or items so far
    };

    char Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
    void SkipSpace() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
                return;
            }
            ++pos_;
        }
    }

    // Reads a whole scalar onto the stack, or just the opening bracket of a container. A container
    // gets its stack node only when Close runs, so on success the stack may not have grown.
    bool Value() {
        SkipSpace();
        Node node;
        switch (Peek()) {
        case '{':
        case '[':
            // open_ holds the containers around this one: with maxDepth 2, [[1]] is read and a
            // third '[' is refused.
            if (static_cast<int>(open_.size()) >= maxDepth_) {
                return false;
            }
            open_.push_back(Open{Peek() == '{', stack_.size(), 0});
            ++pos_;
            return true;
        case '"':
            if (!String(node)) {
                return false;
            }
            break;
        case 't':
            node.kind = Kind::Bool;
            node.number.i = 1;
            if (!Literal("true")) {
                return false;
            }
            break;
        case 'f':
            node.kind = Kind::Bool;
            node.number.i = 0;
            if (!Literal("false")) {
                return false;
            }
            break;
        case 'n':
            if (!Literal("null")) {
                return false;
            }
            break;
        default:
            if (!Number(node)) {
                return false;
            }
        }
        stack_.push_back(node);
        return true;
    }

    // Matches a prefix only: "truex" passes here, and the caller then refuses the 'x' because it
    // is neither a comma nor a closing bracket.
    bool Literal(std::string_view word) {
        if (text_.substr(pos_, word.size()) != word) {
            return false;
        }
        pos_ += word.size();
        return true;
    }

    static bool Digit(char c) { return c >= '0' && c <= '9'; }

    // The grammar of a JSON number, and the value as the parser keeps it: an integer that
    // fits 64 bits (unsigned unless negative), else a double.
    bool Number(Node& node) {
        const size_t start = pos_;
        const bool negative = Peek() == '-';
        if (negative) {
            ++pos_;
        }
        // A leading zero stands alone. In "01" the number ends after the 0 and the caller refuses
        // the 1.
        if (Peek() == '0') {
            ++pos_;
        } else if (Digit(Peek())) {
            while (Digit(Peek())) {
                ++pos_;
            }
        } else {
            return false;
        }
        bool integer = true;
        if (Peek() == '.') {
            integer = false;
            ++pos_;
            if (!Digit(Peek())) {
                return false;
            }
            while (Digit(Peek())) {
                ++pos_;
            }
        }
        if (Peek() == 'e' || Peek() == 'E') {
            integer = false;
            ++pos_;
            if (Peek() == '+' || Peek() == '-') {
                ++pos_;
            }
            if (!Digit(Peek())) {
                return false;
            }
            while (Digit(Peek())) {
                ++pos_;
            }
        }
        const char* first = text_.data() + start;
        const char* last = text_.data() + pos_;
        if (integer) {
            std::uint64_t magnitude = 0;
            // The sign is skipped because from_chars takes no minus for an unsigned type. A
            // magnitude beyond 64 bits, such as 18446744073709551616, gives an error code and is
            // read as a double below.
            const auto [end, ec] = std::from_chars(first + (negative ? 1 : 0), last, magnitude);
            if (ec == std::errc() && end == last) {
                constexpr auto kMostNegative =
                    static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
                if (!negative) {
                    node.kind = Kind::Unsigned;
                    node.number.u = magnitude;
                    return true;
                }
                // The magnitude 2^63 is valid only as the lowest int64 and has no positive int64
                // to negate, so it is set directly. Anything lower, such as -9223372036854775809,
                // becomes a double.
                if (magnitude <= kMostNegative) {
                    node.kind = Kind::Integer;
                    node.number.i = magnitude == kMostNegative
                                        ? std::numeric_limits<std::int64_t>::min()
                                        : -static_cast<std::int64_t>(magnitude);
                    return true;
                }
            }
        }
        double d = 0;
        // A value outside the range of a double, such as 1e999, refuses the whole text instead of
        // being stored as infinity.
        if (!ReadDouble(first, last, d) || !std::isfinite(d)) {
            return false;
        }
        node.kind = Kind::Float;
        node.number.d = d;
        return true;
    }

    // At a '"'. Text that needs no decoding stays where it is; well-formed UTF-8 only.
    bool String(Node& node) {
        ++pos_;
        const size_t start = pos_;
        for (;;) {
            if (pos_ >= text_.size()) {
                return false;
            }
            const auto c = static_cast<unsigned char>(text_[pos_]);
            if (c == '"') {
                break;
            }
            // The bytes before the backslash have already passed Character, so Decode copies them
            // without another check.
            if (c == '\\') {
                return Decode(node, start);
            }
            if (!Character()) {
                return false;
            }
        }
        node.kind = Kind::String;
        node.text = text_.data() + start;
        // The length fits 32 bits because the constructor does not parse longer texts.
        node.count = static_cast<std::uint32_t>(pos_ - start);
        ++pos_;
        return true;
    }

    // One unescaped character of a string: never a control character, and UTF-8 as
    // RFC 3629 allows it (no overlong forms, no surrogates, nothing above U+10FFFF).
    bool Character() {
        const auto c = static_cast<unsigned char>(text_[pos_]);
        if (c < 0x20) {
            return false;
        }
        if (c < 0x80) {
            ++pos_;
            return true;
        }
        // Whether the byte `at` places after the lead byte exists and lies within the given range.
        auto next = [this](size_t at, unsigned char low, unsigned char high) {
            if (pos_ + at >= text_.size()) {
                return false;
            }
            const auto b = static_cast<unsigned char>(text_[pos_ + at]);
            return b >= low && b <= high;
        };
        // Zero means refused and leaves pos_ at the lead byte. The narrowed second-byte ranges do
        // the work: E0 80 AF would be an overlong '/', ED A0 80 the surrogate U+D800 and F4 90 80
        // 80 the value U+110000. Lead bytes 80 to C1 and F5 to FF match no branch.
        size_t length = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            length = next(1, 0x80, 0xBF) ? 2 : 0;
        } else if (c == 0xE0) {
            length = next(1, 0xA0, 0xBF) && next(2, 0x80, 0xBF) ? 3 : 0;
        } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
            length = next(1, 0x80, 0xBF) && next(2, 0x80, 0xBF) ? 3 : 0;
        } else if (c == 0xED) {
            length = next(1, 0x80, 0x9F) && next(2, 0x80, 0xBF) ? 3 : 0;
        } else if (c == 0xF0) {
            length = next(1, 0x90, 0xBF) && next(2, 0x80, 0xBF) && next(3, 0x80, 0xBF) ? 4 : 0;
        } else if (c >= 0xF1 && c <= 0xF3) {
            length = next(1, 0x80, 0xBF) && next(2, 0x80, 0xBF) && next(3, 0x80, 0xBF) ? 4 : 0;
        } else if (c == 0xF4) {
            length = next(1, 0x80, 0x8F) && next(2, 0x80, 0xBF) && next(3, 0x80, 0xBF) ? 4 : 0;
        }
        pos_ += length;
        return length > 0;
    }

    // Four hex digits, highest first: 00e9 gives 0xE9. On failure pos_ stays at the bad character.
    bool Hex4(std::uint32_t& value) {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = HexDigit(Peek());
            if (d < 0) {
                return false;
            }
            value = value * 16 + static_cast<std::uint32_t>(d);
            ++pos_;
        }
        return true;
    }

    // The rest of a string that holds escapes, from its first byte at `start`.
    bool Decode(Node& node, size_t start) {
        std::string out(text_.substr(start, pos_ - start));
        for (;;) {
            if (pos_ >= text_.size()) {
                return false;
            }
            const char c = text_[pos_];
            if (c == '"') {
                break;
            }
            if (c != '\\') {
                const size_t from = pos_;
                if (!Character()) {
                    return false;
                }
                out.append(text_.substr(from, pos_ - from));
                continue;
            }
            ++pos_;
            const char e = Peek();
            ++pos_;
            // A '\0' result means the escape is not a single-character one, which leaves 'u' or an
            // error for the switch.
            if (const char plain = SimpleEscape(e); plain != '\0') {
                out += plain;
                continue;
            }
            switch (e) {
            case 'u': {
                std::uint32_t cp = 0;
                if (!Hex4(cp)) {
                    return false;
                }
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    std::uint32_t low = 0;
                    if (!Literal("\\u") || !Hex4(low) || low < 0xDC00 || low > 0xDFFF) {
                        return false;
                    }
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    return false;
                }
                AppendUtf8(out, cp);
                break;
            }
            default:
                return false;
            }
        }
        ++pos_;
        // A deque does not move its elements when it grows at the end, so the pointer kept in the
        // node stays valid. In a vector, short strings stored inside the string object would move.
        const std::string& kept = doc_.decoded_.emplace_back(std::move(out));
        node.kind = Kind::String;
        node.text = kept.data();
        node.count = static_cast<std::uint32_t>(kept.size());
        return true;
    }

    // The innermost container has ended: its children go to the document.
    bool Close() {
        const Open open = open_.back();
        open_.pop_back();
        auto& nodes = doc_.nodes_;
        Node container;
        container.kind = open.object ? Kind::Object : Kind::Array;
        container.count = static_cast<std::uint32_t>(open.count);
        // Taken before any child is added, so it is the index of the first one.
        container.number.first = nodes.size();
        if (!open.object) {
            nodes.insert(nodes.end(), stack_.begin() + static_cast<std::ptrdiff_t>(open.begin),
                         stack_.end());
        } else {
            const auto key = [&](std::uint32_t m) {
                const Node& k = stack_[open.begin + 2 * m];
                return std::string_view(k.text, k.count);
            };
            // Member numbers are sorted, not nodes, so that each key keeps its value. For
            // {"b":1,"a":2} the order becomes 1, 0 and the nodes a, 2, b, 1. The vector is a
            // member so that its memory serves later objects too.
            order_.resize(open.count);
            for (std::uint32_t m = 0; m < open.count; ++m) {
                order_[m] = m;
            }
            std::sort(order_.begin(), order_.end(),
                      [&](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
            for (size_t m = 0; m < order_.size(); ++m) {
                if (m > 0 && key(order_[m - 1]) == key(order_[m])) {
                    return false; // a key twice in one object
                }
                nodes.push_back(stack_[open.begin + 2 * order_[m]]);
                nodes.push_back(stack_[open.begin + 2 * order_[m] + 1]);
            }
        }
        // The container takes the place of its children, so an enclosing object again sees a key
        // followed by one value.
        stack_.resize(open.begin);
        stack_.push_back(container);
        return true;
    }

    JsonDocument& doc_;
    std::string_view text_;
    int maxDepth_;
    size_t pos_ = 0;
    std::vector<Open> open_;
    std::vector<Node> stack_;
    std::vector<std::uint32_t> order_;
};

JsonDocument::JsonDocument(std::string_view text, const std::string& label, const JsonKind& kind) {
    size_t stopped = 0;
    // A text over the limit is not parsed here at all; ParseJson makes the same size check and
    // reports it. The second bound keeps the 32-bit counts in the nodes from overflowing.
    if (text.size() <= kind.maxBytes && text.size() < std::numeric_limits<std::uint32_t>::max()) {
        JsonDocumentParser parser(*this, text, kind.maxDepth);
        if (parser.Run()) {
            return;
        }
        stopped = parser.Offset();
    }
    // Refused: the common reader says why, with the position and the pointer it finds.
    (void)ParseJson(text, label, kind);
    // Not reached while both readers agree (the scene fuzz target checks that they do).
    JsonCursor at(text);
    while (at.Offset() < stopped) {
        at.Advance();
    }
    throw ContentException(ContentError{label, at.Line(), at.Column(), "", "not valid JSON"});
}

} // namespace Engine
