#pragma once

// The check of the build list before anything runs, so that a player never meets a broken
// scene later. Depends on the scene module (the loader, file reading) and the store's
// whole-file writes.

#include "engine/scene/ContentError.h"
#include "engine/scene/Project.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Engine {

// Where a check that passed can be remembered, so that a later start with the same program
// and the same content need not load every scene again. A record holds this program's
// identity, a digest of project.json, and for each scene the files its load read with a
// digest of each (`CheckRecord`); a start takes a record's word for a scene only when the
// program and project.json are the record's, the scene's own file is among those files, and
// each of them holds what it held (or is still missing), and loads the other scenes. The same
// program gives the same files the same verdict. A record that is missing, cut, corrupt or another
// program's or project's means a full check, never an error.
struct CheckRecords {
    // Made beside the content when it was installed or built (`RecordBuildListCheck`):
    // read here, never written.
    std::filesystem::path shipped;
    // In the data folder: read, and written after a check that loaded a scene and passed
    // (its folder made if need be; a record that cannot be written is only logged).
    std::filesystem::path kept;
    // The shipped record came in one package with the content, which nothing else writes
    // and which was made from the very copy of the content the record's check loaded (the
    // web page's data file): its word on the content is taken without reading the files it
    // names. The program and project.json must still be the record's, so a record of other
    // code means a full check.
    bool sealed = false;
};

// The shipped record of the content folder `content`: "<folder>.check" beside it
// (share/runner/content.check beside share/runner/content), or nothing for a path with no
// last name.
std::filesystem::path ShippedRecord(const std::filesystem::path& content);

// What the check at start found, and which scenes of the build list it loaded (those no
// record vouched for), in build-list order.
struct BuildListVerdict {
    std::vector<ContentError> errors;
    std::vector<size_t> loaded;
};

// As many child processes as there are processors to load scenes in (`CheckBuildList`).
inline constexpr size_t kEveryProcessor = static_cast<size_t>(-1);

// Checks that every scene of the build list loads: first that every entry of a scene no
// record vouches for names a scene file that can be read (every one that cannot is
// reported, at its place in project.json), then that each of those loads in full (the first
// error in build-list order). No errors when all is well; then the kept record is written
// again when it does not already say so. More than one scene to load is loaded in up to
// `processes` child processes at once, bounded by the processors, where the process can
// fork (Linux, one thread): the verdict, the record and what the loads log are the same as
// loading them in turn here, which 1 asks for. A child that does not answer fails the check.
BuildListVerdict CheckBuildList(const Project& project, const CheckRecords& records = {},
                                size_t processes = kEveryProcessor);

// CheckBuildList's errors.
std::vector<ContentError> ValidateBuildList(const Project& project,
                                            const CheckRecords& records = {});

// What `RecordBuildListCheck` found: the content's errors (nothing recorded), or why the
// record could not be written.
struct RecordedCheck {
    std::vector<ContentError> errors;
    std::optional<std::string> problem;
};

// The full check whatever any record says and, when it passes, its record written to
// `record` for later starts to take (the install and the build make the shipped one so). A
// scene whose load read a file no record can name (outside the folder) is left out of it,
// and so is checked at every start.
RecordedCheck RecordBuildListCheck(const Project& project, const std::filesystem::path& record);

} // namespace Engine
