/*
 * Helpers the loader shares: sorting an entry's members into slots, building JSON pointers,
 * reading plain vectors and raising errors. Pointers are built while the file is walked, and Fail
 * turns one into a line and column when something is wrong.
 */
#include "engine/scene/SceneEntries.h"

#include "engine/scene/JsonPositions.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace Engine::SceneFiles {

// The text is searched for the position only here, so a load without errors does not pay for it.
// file.text must still be the text that was parsed.
[[noreturn]] void Fail(const ParsedFile& file, const std::string& pointer, std::string reason) {
    const JsonPositions::Position pos = JsonPositions(file.text).Find(pointer);
    throw ContentException(
        ContentError{file.label, pos.line, pos.column, pointer, std::move(reason)});
}

bool HasNul(std::string_view s) {
    return s.find('\0') != std::string_view::npos;
}

Members::Members(JsonValue entry, MemberSet allowed) {
    for (size_t i = 0; i < entry.Size(); ++i) {
        const std::string_view key = entry.Key(i);
        int found = -1;
        for (int m = 0; m < kMemberCount; ++m) {
            // A known name that is not in `allowed` counts as unknown too, such as "overrides" in
            // a plain object entry. kLayer is 2, so its bit in the set is 4.
            if ((allowed >> m & 1) != 0 && kMemberNames[m] == key) {
                found = m;
                break;
            }
        }
        if (found >= 0) {
            value[found] = entry.Member(i);
        } else if (!hasUnknown) {
            unknown = key;
            hasUnknown = true;
        }
    }
}

std::string Join(const std::string& ptr, std::string_view key) {
    std::string out;
    out.reserve(ptr.size() + 1 + key.size());
    out += ptr;
    out += '/';
    out += key;
    return out;
}

std::string Join(const std::string& ptr, std::string_view member, size_t index) {
    char digits[24];
    // The largest 64-bit index has 20 digits, so 24 characters are enough and the conversion
    // cannot run out of room.
    const auto end = std::to_chars(std::begin(digits), std::end(digits), index).ptr;
    std::string out;
    out.reserve(ptr.size() + member.size() + 2 + static_cast<size_t>(end - digits));
    out += ptr;
    out += '/';
    out += member;
    out += '/';
    out.append(digits, end);
    return out;
}

bool ReadPlainVec3(JsonValue v, glm::vec3& out) {
    if (!v.IsArray() || v.Size() != 3) {
        return false;
    }
    glm::vec3 read{};
    for (int i = 0; i < 3; ++i) {
        const JsonValue item = v.Item(static_cast<size_t>(i));
        if (!item.IsNumber()) {
            return false;
        }
        const double d = item.Double();
        // Written as a negated <= so that NaN fails as well. 1e39 is refused because the largest
        // float is about 3.4e38.
        if (!(std::abs(d) <= static_cast<double>(std::numeric_limits<float>::max()))) {
            return false;
        }
        read[i] = static_cast<float>(d);
    }
    // Written only when all three numbers are good: callers pass their current value and fall back
    // to the codec on false.
    out = read;
    return true;
}

} // namespace Engine::SceneFiles
