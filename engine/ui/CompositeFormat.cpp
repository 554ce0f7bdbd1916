/*
 * Builds the output in one pass from left to right, copying literal text and replacing each item
 * by the formatted value. An item is split into index, alignment and format; FormatValue makes the
 * digits and the padding is added last. An error anywhere returns none, so partly built text never
 * reaches the caller.
 */
#include "engine/ui/CompositeFormat.h"

#include <charconv>
#include <cstdlib>
#include <fmt/format.h>

namespace Engine {

namespace {

std::optional<std::string> Fail(std::string* error, std::string reason) {
    if (error != nullptr) {
        *error = std::move(reason);
    }
    return std::nullopt;
}

// Accepts text only when all of it is a number: "5x" stops before the end and fails, as do a
// leading space, a plus sign and a value too large for int. A leading minus is allowed.
bool ParseInt(std::string_view text, int& out) {
    if (text.empty()) {
        return false;
    }
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

std::optional<std::string> FormatValue(std::int64_t value, std::string_view spec,
                                       std::string* error) {
    if (spec.empty()) {
        return std::to_string(value);
    }
    const char kind = spec.front();
    // Stays 0 when the format is a lone letter, which means no zero padding.
    int digits = 0;
    if (spec.size() > 1 && (!ParseInt(spec.substr(1), digits) || digits < 0 || digits > 99)) {
        return Fail(error, fmt::format("bad precision in format '{}'", spec));
    }
    switch (kind) {
    case 'D':
    case 'd': {
        // Negated as unsigned because the lowest 64-bit value has no positive counterpart in
        // int64_t.
        const std::uint64_t magnitude =
            value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
        // The sign stands outside the zero padding, so -5 with D3 gives "-005".
        return fmt::format("{}{:0{}}", value < 0 ? "-" : "", magnitude, digits);
    }
    case 'X':
    case 'x': {
        // Negative values show their two's complement, as a 32-bit value when they fit.
        const std::uint64_t bits =
            value >= INT32_MIN && value < 0
                ? static_cast<std::uint64_t>(static_cast<std::uint32_t>(value))
                : static_cast<std::uint64_t>(value);
        // The digits are a minimum and cut nothing: 255 with X4 gives "00FF", while -1 with X2
        // gives "FFFFFFFF".
        return kind == 'X' ? fmt::format("{:0{}X}", bits, digits)
                           : fmt::format("{:0{}x}", bits, digits);
    }
    default:
        return Fail(error, fmt::format("unknown format '{}'", spec));
    }
}

} // namespace

std::optional<std::string> FormatComposite(std::string_view format, std::int64_t value,
                                           std::string* error) {
    std::string out;
    out.reserve(format.size() + 8);
    size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        // The brace that ends an item is skipped together with the item, so one met here is
        // literal text and must be doubled.
        if (c == '}') {
            if (i + 1 < format.size() && format[i + 1] == '}') {
                out += '}';
                i += 2;
                continue;
            }
            return Fail(error, fmt::format("'}}' at {} is not escaped as '}}}}'", i));
        }
        if (c != '{') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '{') {
            out += '{';
            i += 2;
            continue;
        }
        // The first closing brace ends the item, so a format cannot contain one.
        const size_t close = format.find('}', i);
        if (close == std::string_view::npos) {
            return Fail(error, fmt::format("'{{' at {} is not closed", i));
        }
        std::string_view item = format.substr(i + 1, close - i - 1);
        std::string_view spec;
        // The format is cut off before the alignment is sought, so a comma after the colon belongs
        // to the format. "0,5:D3" gives index "0", alignment "5" and format "D3".
        if (const size_t colon = item.find(':'); colon != std::string_view::npos) {
            spec = item.substr(colon + 1);
            item = item.substr(0, colon);
        }
        std::string_view alignment;
        if (const size_t comma = item.find(','); comma != std::string_view::npos) {
            alignment = item.substr(comma + 1);
            item = item.substr(0, comma);
        }
        // Spaces after the index are dropped, as in "{0 ,5}"; one before it makes ParseInt fail.
        while (!item.empty() && item.back() == ' ') {
            item.remove_suffix(1);
        }
        int index = -1;
        if (!ParseInt(item, index) || index != 0) {
            return Fail(error, fmt::format("format item '{{{}}}' names no argument; only {{0}} "
                                           "is given",
                                           format.substr(i + 1, close - i - 1)));
        }
        int width = 0;
        while (!alignment.empty() && alignment.front() == ' ') {
            alignment.remove_prefix(1);
        }
        if (!alignment.empty() && (!ParseInt(alignment, width) || std::abs(width) > 1000)) {
            return Fail(error, fmt::format("bad alignment '{}'", alignment));
        }
        std::optional<std::string> text = FormatValue(value, spec, error);
        if (!text) {
            return std::nullopt;
        }
        // The width pads but never shortens: 42 gets three spaces before it for 5 and after it for
        // -5, while 12345 with width 3 stays whole.
        const size_t pad = static_cast<size_t>(std::abs(width));
        if (text->size() < pad) {
            const std::string fill(pad - text->size(), ' ');
            *text = width > 0 ? fill + *text : *text + fill;
        }
        out += *text;
        i = close + 1;
    }
    return out;
}

} // namespace Engine
