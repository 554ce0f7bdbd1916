#pragma once

#include "engine/scene/SceneReading.h"

#include <cstdint>
#include <glm/glm.hpp>
#include <initializer_list>
#include <string>
#include <string_view>

namespace Engine::SceneFiles {

// What the entries of a scene or prefab file hold, and how a problem in one is reported:
// shared by the parts of the loader.

// More objects than any level needs; a few small prefabs that instance each other must
// not fan out into millions.
constexpr size_t kMaxObjects = 50000;

// Throws the ContentError of `reason` at `pointer` in `file`, with its line and column.
[[noreturn]] void Fail(const ParsedFile& file, const std::string& pointer, std::string reason);

bool HasNul(std::string_view s);

// The members an object entry, a prefab instance or an override may have.
enum Member : std::uint8_t {
    kName,
    kTag,
    kLayer,
    kActive,
    kTransform,
    kComponents,
    kChildren,
    kPrefab,
    kOverrides,
    kPath,
    kType,
    kFields,
    kMemberCount
};
inline constexpr std::string_view kMemberNames[kMemberCount] = {
    "name",     "tag",    "layer",     "active", "transform", "components",
    "children", "prefab", "overrides", "path",   "type",      "fields"};
using MemberSet = std::uint32_t;
constexpr MemberSet Set(std::initializer_list<Member> members) {
    MemberSet set = 0;
    for (Member m : members) {
        set |= MemberSet{1} << m;
    }
    return set;
}
constexpr MemberSet kObjectMembers =
    Set({kName, kTag, kLayer, kActive, kTransform, kComponents, kChildren});
constexpr MemberSet kInstanceMembers =
    Set({kPrefab, kName, kTag, kLayer, kActive, kTransform, kOverrides, kChildren});
constexpr MemberSet kOverrideMembers =
    Set({kPath, kType, kFields, kName, kTag, kLayer, kActive, kTransform});

// An entry's members, found in one walk over its keys.
struct Members {
    JsonValue value[kMemberCount];
    std::string_view unknown; // the first key (in key order) the entry may not have
    bool hasUnknown = false;

    Members(JsonValue entry, MemberSet allowed);
    bool Has(Member m) const { return value[m].Exists(); }
    JsonValue operator[](Member m) const { return value[m]; }
};

// "ptr/key", and "ptr/member/index": the JSON pointers of what an entry holds.
std::string Join(const std::string& ptr, std::string_view key);
std::string Join(const std::string& ptr, std::string_view member, size_t index);

// The fast way for the common value, an array of three numbers that fit a float; false
// for anything else, which the codec reads (and names what is wrong with).
bool ReadPlainVec3(JsonValue v, glm::vec3& out);

} // namespace Engine::SceneFiles
