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
#include <utility>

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

std::vector<ContentError> FullCheck(const Project& project) {
    if (std::vector<ContentError> errors = UnreadableEntries(project); !errors.empty()) {
        return errors;
    }
    if (std::optional<ContentError> error = LoadEach(project)) {
        return {*error};
    }
    return {};
}

const std::optional<std::string>& Program() {
    static const std::optional<std::string> program = ProgramIdentity();
    return program;
}

// What a record holds for this program and this content; nothing when either cannot be
// told, and then no record is taken or kept.
std::optional<std::string> RecordText(const Project& project) {
    if (!Program()) {
        return std::nullopt;
    }
    // The folder the check reads, which a link to the content folder pointed elsewhere
    // since the project was loaded no longer names.
    const std::filesystem::path folder = project.Folder();
    if (folder.empty()) {
        return std::nullopt;
    }
    const std::optional<std::string> digest = ContentDigest(folder);
    if (!digest) {
        return std::nullopt;
    }
    return "runner content check\nprogram " + *Program() + "\ncontent " + *digest + "\n";
}

bool Recorded(const std::filesystem::path& record, const std::string& text) {
    if (record.empty()) {
        return false;
    }
    const FileRead read = ReadRegularFile(record, 4096);
    return read.status == FileRead::Status::Ok && read.text == text;
}

// A sealed record: this program's, of content whose digest was written with it.
bool SealedRecord(const std::filesystem::path& record) {
    if (record.empty() || !Program()) {
        return false;
    }
    const FileRead read = ReadRegularFile(record, 4096);
    const std::string head = "runner content check\nprogram " + *Program() + "\ncontent ";
    if (read.status != FileRead::Status::Ok || !read.text.starts_with(head)) {
        return false;
    }
    const std::string_view digest = std::string_view(read.text).substr(head.size());
    return digest.size() == 17 && digest.back() == '\n' &&
           digest.find_first_not_of("0123456789abcdef") == 16;
}

// Why `text`, made before the check, is not to be written after it; nothing when it is.
std::optional<std::string> ChangedWhileChecked(const Project& project, const std::string& text) {
    // Content that changed while it was loaded was not all checked as it now stands.
    if (RecordText(project) != text) {
        return "the content changed while it was checked";
    }
    return std::nullopt;
}

void Remember(const Project& project, const std::filesystem::path& record,
              const std::string& text) {
    if (ChangedWhileChecked(project, text)) {
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(record.parent_path(), ec);
    if (auto problem = WriteWholeFile(record, text)) {
        Log::Info("The content check is not remembered (" + record.string() + ": " + *problem +
                  "); the next start checks again");
    }
}

} // namespace

std::filesystem::path ShippedRecord(const std::filesystem::path& content) {
    std::filesystem::path folder = content.lexically_normal();
    if (!folder.has_filename()) {
        folder = folder.parent_path(); // "content/"
    }
    const std::string name = folder.filename().string();
    if (name.empty() || name == "." || name == "..") {
        return {};
    }
    return folder.parent_path() / (name + ".check");
}

std::vector<ContentError> ValidateBuildList(const Project& project, const CheckRecords& records) {
    if (records.sealed && SealedRecord(records.shipped)) {
        Log::Info("The content is as this program checked it before: the build list is not "
                  "loaded again (" +
                  records.shipped.string() + ", packed with the content)");
        return {};
    }
    const bool anyRecord = !records.shipped.empty() || !records.kept.empty();
    const std::optional<std::string> text = anyRecord ? RecordText(project) : std::nullopt;
    if (text) {
        for (const std::filesystem::path* record : {&records.shipped, &records.kept}) {
            if (Recorded(*record, *text)) {
                Log::Info("The content is as this program checked it before: the build list "
                          "is not loaded again (" +
                          record->string() + ")");
                return {};
            }
        }
    }
    if (std::vector<ContentError> errors = FullCheck(project); !errors.empty()) {
        return errors;
    }
    if (text && !records.kept.empty()) {
        Remember(project, records.kept, *text);
    }
    return {};
}

RecordedCheck RecordBuildListCheck(const Project& project, const std::filesystem::path& record) {
    RecordedCheck result;
    const std::optional<std::string> text = RecordText(project);
    result.errors = FullCheck(project);
    if (!result.errors.empty()) {
        return result;
    }
    if (!Program()) {
        result.problem = "this program has no build identity to record the check under";
    } else if (!text) {
        result.problem = "the content folder cannot be read whole to digest it";
    } else if (auto changed = ChangedWhileChecked(project, *text)) {
        result.problem = std::move(changed);
    } else {
        result.problem = WriteWholeFile(record, *text);
    }
    return result;
}

} // namespace Engine
