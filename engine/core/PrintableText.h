#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Engine {

// Length of the well-formed UTF-8 sequence starting at s[i] (no overlong forms, no
// surrogates, nothing above U+10FFFF), 0 when there is none.
size_t Utf8SequenceAt(std::string_view s, size_t i);
bool ValidUtf8(std::string_view s);

// Text from a file or a caller made safe to print in a message: control characters
// (C0, DEL, C1), line and paragraph separators and the bidirectional controls are
// escaped ("\n", "\x1b", "\u2028"), bytes that are not UTF-8 become "\xNN", and a NUL
// can no longer cut the line short. Everything else stays as it is.
std::string PrintableText(std::string_view s);

} // namespace Engine
