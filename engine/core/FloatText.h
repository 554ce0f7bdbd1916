#pragma once

#include <string_view>

namespace Engine {

// Room for any float's text in either form.
inline constexpr int kFloatTextSize = 64;

// The float's shortest text that reads back as the same float: the shorter of plain and
// exponent form, or always plain ("1", "2.5", "-0.0001") with `plain`. Written into
// `buffer`, which the view points into; allocates nothing.
std::string_view ShortestFloatText(char (&buffer)[kFloatTextSize], float value, bool plain = false);

} // namespace Engine
