#include "engine/core/FloatText.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string>

#if defined(__EMSCRIPTEN__)
#include <fmt/format.h>
#endif

namespace Engine {

#if defined(__EMSCRIPTEN__)
// Emscripten's C++ library has no floating-point to_chars; fmt finds the same shortest
// digits. Plain form: the fewest decimals that read back as the same float.
std::string_view ShortestFloatText(char (&buffer)[kFloatTextSize], float value, bool plain) {
    if (!plain) {
        const auto end = fmt::format_to_n(buffer, kFloatTextSize - 1, "{}", value);
        return {buffer, end.size};
    }
    for (int decimals = 0;; ++decimals) {
        const auto end = fmt::format_to_n(buffer, kFloatTextSize - 1, "{:.{}f}", value, decimals);
        buffer[end.size] = '\0';
        if (std::strtof(buffer, nullptr) == value || end.size >= kFloatTextSize - 1) {
            return {buffer, end.size};
        }
    }
}
#else
std::string_view ShortestFloatText(char (&buffer)[kFloatTextSize], float value, bool plain) {
    const auto result =
        plain ? std::to_chars(buffer, buffer + kFloatTextSize, value, std::chars_format::fixed)
              : std::to_chars(buffer, buffer + kFloatTextSize, value);
    return {buffer, static_cast<size_t>(result.ptr - buffer)};
}
#endif

bool ReadDouble(const char* first, const char* last, double& out) {
#if defined(__EMSCRIPTEN__)
    // Emscripten's C++ library has no floating-point from_chars: strtod reads a copy that
    // ends where the text does (on the stack when it is short, as numbers are).
    const auto size = static_cast<size_t>(last - first);
    char small[kFloatTextSize];
    std::string large;
    const char* text = small;
    if (size < sizeof small) {
        std::copy(first, last, small);
        small[size] = '\0';
    } else {
        large.assign(first, last);
        text = large.c_str();
    }
    char* end = nullptr;
    out = std::strtod(text, &end);
    return size > 0 && end == text + size;
#else
    const auto [end, ec] = std::from_chars(first, last, out);
    if (ec == std::errc::result_out_of_range && end == last) {
        // Out of range comes back as an error with no value; strtod rounds it.
        const std::string copy(first, last);
        out = std::strtod(copy.c_str(), nullptr);
        return true;
    }
    return ec == std::errc() && end == last;
#endif
}

} // namespace Engine
