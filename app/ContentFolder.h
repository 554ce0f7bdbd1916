#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Runner {

// The folders the program looks in for its bundled content, in order, all relative to the
// program's own folder: share/runner/content beside bin/ (an installed tree, wherever it
// is moved), then content/ next to the program (a build tree, whose configure step links
// the source tree's content there). Nothing else: a program whose content is missing
// says so instead of playing something it happens to find.
std::vector<std::filesystem::path> ContentCandidates();

// The first candidate that holds a project.json, or nothing.
std::optional<std::filesystem::path> BundledContentFolder();

// The one line for a program that found no content: the folders it tried, and --content.
std::string NoContentMessage();

} // namespace Runner
