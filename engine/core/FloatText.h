#pragma once

#include <string_view>

namespace Engine {

// Room for any float's text in either form.
inline constexpr int kFloatTextSize = 64;

// The float's shortest text that reads back as the same float: the shorter of plain and
// exponent form, or always plain ("1", "2.5", "-0.0001") with `plain`. Written into
// `buffer`, which the view points into; allocates nothing.
std::string_view ShortestFloatText(char (&buffer)[kFloatTextSize], float value, bool plain = false);

// The double that decimal text (digits, an optional point and exponent, as JSON writes
// numbers) stands for, rounded to nearest; a value too small comes back as the nearest
// subnormal or zero, too large as infinity. False when the text is not all one number.
bool ReadDouble(const char* first, const char* last, double& out);

} // namespace Engine
