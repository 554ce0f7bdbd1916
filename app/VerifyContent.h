#pragma once

#include <filesystem>
#include <optional>

namespace Runner {

// `runner verify`: the full check of the build list that a start makes, whatever any record
// says, and when it passes the record a later start takes instead (by default beside the
// content folder, where every start looks). Prints one line and returns the exit code:
// failure for bad content (each error on a line, nothing written) or a record not written.
int VerifyContent(const std::filesystem::path& content,
                  const std::optional<std::filesystem::path>& record);

} // namespace Runner
