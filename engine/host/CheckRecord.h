#pragma once

// The record of a content check that passed, as text: which program checked, which
// project.json it checked under, and for each scene it recorded the files its load read and
// what they held, so that a later start loads again only the scenes one of whose files has
// changed. Depends on the scene module's read log only.

#include "engine/scene/FileReadLog.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

struct CheckRecord {
    // Far above any build list's record (a few hundred bytes a scene), low enough that a
    // file in its place costs nothing to refuse.
    static constexpr size_t kMaxBytes = size_t{1} << 20;

    std::string program;     // the identity of the program that checked
    std::uint64_t project{}; // the digest of project.json's bytes
    size_t scenes{};         // the build list's length
    // By build-list index, for each scene that passed: every file its load read (path
    // relative to the content folder, lexically normal), each Read or Missing.
    std::map<size_t, std::vector<NotedRead>> inputs;

    bool operator==(const CheckRecord&) const = default;
};

// The record as a file holds it: a versioned first line, then one line a field, a scene and
// an input ("runner content check 2", "program ...", "project <16 hex>", "scenes N",
// "scene I K" and K lines of "read <16 hex> <path>" or "missing <path>").
std::string FormatCheckRecord(const CheckRecord& record);

// Nothing for anything that is not a whole record of this version: another version's, one
// cut short or with more after it, a line out of place, a number or a digest that is not
// one, a scene out of order or beyond the build list, a path that is absolute, leads out of
// the folder or holds a control character.
std::optional<CheckRecord> ParseCheckRecord(std::string_view text);

// Whether `path` can stand in a record as an input's: relative, lexically normal, inside the
// folder, no control character.
bool RecordablePath(std::string_view path);

} // namespace Engine
