/*
 * Formats a rectangle for reading, rounding each number to two decimals.
 */
#include "engine/ui/Rect.h"

#include <fmt/format.h>

namespace Engine {

std::string Rect::ToString() const {
    return fmt::format("(x:{:.2f}, y:{:.2f}, width:{:.2f}, height:{:.2f})", x, y, width, height);
}

} // namespace Engine
