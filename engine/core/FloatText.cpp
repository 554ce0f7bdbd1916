#include "engine/core/FloatText.h"

#include <charconv>

#if defined(__EMSCRIPTEN__)
#include <cstdlib>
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

} // namespace Engine
