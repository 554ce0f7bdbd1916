#include "engine/host/BuildListCheck.h"

#include "engine/core/Log.h"
#include "engine/host/ContentDigest.h"
#include "engine/host/ProgramIdentity.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/JsonReader.h"
#include "engine/scene/RegularFile.h"
#include "engine/scene/SceneFiles.h"
#include "engine/store/WholeFile.h"

#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace Engine {

namespace {

// For a scene file that is not there: the file beside it whose name is nearest, as
// "; did you mean 'scenes/Level1.json'?", or "".
std::string NearestFile(const Project& project, const std::filesystem::path& entry) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(project.ContentDir() / entry.parent_path(), ec);
    for (; !ec && it != fs::directory_iterator() && names.size() < 10000; it.increment(ec)) {
        if (it->is_regular_file(ec)) {
            names.push_back((entry.parent_path() / it->path().filename()).generic_string());
        }
    }
    const std::vector<std::string_view> known(names.begin(), names.end());
    const std::string nearest = Project::Nearest(entry.generic_string(), known);
    return nearest.empty() ? std::string() : "; did you mean '" + nearest + "'?";
}

// Every entry that names no readable scene file, each at its place in project.json: a
// misspelt name is found at start, with all the others, not when the game reaches it.
std::vector<ContentError> UnreadableEntries(const Project& project) {
    std::vector<ContentError> errors;
    const auto& list = project.BuildList();
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string pointer = "/scenes/" + std::to_string(i);
        const std::string name = list[i].file.string();
        try {
            const FileRead read = ReadRegularFile(project.Resolve(name, "project.json", pointer),
                                                  JsonKinds::kScene.maxBytes);
            if (read.status != FileRead::Status::Ok) {
                errors.push_back(project.ErrorAt(
                    pointer, "'" + name + "': cannot read the scene file: " + read.reason +
                                 (read.status == FileRead::Status::Missing
                                      ? NearestFile(project, list[i].file)
                                      : std::string())));
            }
        } catch (const ContentException& e) {
            errors.push_back(project.ErrorAt(pointer, e.Error().reason));
        }
    }
    return errors;
}

std::optional<ContentError> LoadEach(const Project& project) {
    ClearRuntimeCaches();
    for (size_t i = 0; i < project.BuildList().size(); ++i) {
        const auto& entry = project.BuildList()[i];
        try {
            // Built and thrown away: no creation call runs, so nothing happens in the game.
            SceneFiles::Load(project, entry.file, entry.name, static_cast<int>(i));
        } catch (const ContentException& e) {
            return e.Error();
        }
    }
    return std::nullopt;
}

// What the record holds for this program and this content; nothing when either cannot be
// told, and then no record is kept.
std::optional<std::string> RecordText(const Project& project) {
    static const std::optional<std::string> program = ProgramIdentity();
    if (!program) {
        return std::nullopt;
    }
    const std::optional<std::string> digest = ContentDigest(project.ContentDir());
    if (!digest) {
        return std::nullopt;
    }
    return "runner content check\nprogram " + *program + "\ncontent " + *digest + "\n";
}

bool Recorded(const std::filesystem::path& record, const std::string& text) {
    const FileRead read = ReadRegularFile(record, 4096);
    return read.status == FileRead::Status::Ok && read.text == text;
}

void Remember(const Project& project, const std::filesystem::path& record,
              const std::string& before) {
    // Content that changed while it was loaded was not all checked as it now stands.
    if (RecordText(project) != before) {
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(record.parent_path(), ec);
    if (auto problem = WriteWholeFile(record, before)) {
        Log::Info("The content check is not remembered (" + record.string() + ": " + *problem +
                  "); the next start checks again");
    }
}

} // namespace

std::vector<ContentError> ValidateBuildList(const Project& project,
                                            const std::filesystem::path& record) {
    const std::optional<std::string> text = record.empty() ? std::nullopt : RecordText(project);
    if (text && Recorded(record, *text)) {
        Log::Debug("The content is as this program checked it before: the build list is not "
                   "loaded again");
        return {};
    }
    if (std::vector<ContentError> errors = UnreadableEntries(project); !errors.empty()) {
        return errors;
    }
    if (std::optional<ContentError> error = LoadEach(project)) {
        return {*error};
    }
    if (text) {
        Remember(project, record, *text);
    }
    return {};
}

} // namespace Engine
