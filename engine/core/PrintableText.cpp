/*
 * Turns arbitrary bytes into text that can be printed, one UTF-8 sequence at a time.
 * Utf8SequenceAt judges the bytes at a position, and both ValidUtf8 and PrintableText step forward
 * by the length it returns. CodePoint decodes only sequences that were accepted this way, so it
 * makes no checks of its own.
 */
#include "engine/core/PrintableText.h"

#include <cstdint>
#include <fmt/format.h>

namespace Engine {

size_t Utf8SequenceAt(std::string_view s, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = byte(i);
    if (b < 0x80) {
        return 1;
    }
    size_t n = 0;
    // Only the second byte can have a narrower range than 80..BF. After E0 it starts at A0, which
    // shuts out overlong forms, and after ED it ends at 9F, which shuts out surrogates.
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        lo = b == 0xE0 ? 0xA0 : 0x80;
        hi = b == 0xED ? 0x9F : 0xBF;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        lo = b == 0xF0 ? 0x90 : 0x80;
        hi = b == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The caller passes i < s.size(), so the subtraction cannot wrap. A sequence cut off by the
    // end of the text counts as malformed.
    if (s.size() - i < n) {
        return 0;
    }
    for (size_t k = 1; k < n; ++k) {
        const unsigned char c = byte(i + k);
        if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) {
            return 0;
        }
    }
    return n;
}

bool ValidUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const size_t n = Utf8SequenceAt(s, i);
        if (n == 0) {
            return false;
        }
        i += n;
    }
    return true;
}

namespace {
std::uint32_t CodePoint(std::string_view s, size_t i, size_t n) {
    const auto b = [&](size_t k) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(s[i + k]));
    };
    switch (n) {
    case 1:
        return b(0);
    case 2:
        return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3:
        // E2 80 A8 gives (2 << 12) | (0 << 6) | 0x28 = 0x2028.
        return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default:
        return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    }
}

bool NeedsEscape(std::uint32_t cp) {
    return cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 ||
           (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}
} // namespace

std::string PrintableText(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const size_t n = Utf8SequenceAt(s, i);
        // One bad byte is escaped and skipped alone, so a valid character right after it is still
        // kept.
        if (n == 0) {
            out += fmt::format("\\x{:02X}", static_cast<unsigned char>(s[i]));
            ++i;
            continue;
        }
        const std::uint32_t cp = CodePoint(s, i, n);
        if (!NeedsEscape(cp)) {
            out.append(s.substr(i, n));
        } else if (cp == '\n') {
            out += "\\n";
        } else if (cp == '\t') {
            out += "\\t";
        } else if (cp == '\r') {
            out += "\\r";
        } else if (cp < 0x80) {
            out += fmt::format("\\x{:02x}", cp);
        } else {
            out += fmt::format("\\u{:04x}", cp);
        }
        i += n;
    }
    return out;
}

} // namespace Engine
