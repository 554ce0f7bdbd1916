#include "engine/host/BuildListCheck.h"

#include "engine/core/Log.h"
#include "engine/host/CheckRecord.h"
#include "engine/host/ForkedJobs.h"
#include "engine/host/ProgramIdentity.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/BytesDigest.h"
#include "engine/scene/ContentFile.h"
#include "engine/scene/FileReadLog.h"
#include "engine/scene/JsonReader.h"
#include "engine/scene/RegularFile.h"
#include "engine/scene/SceneFiles.h"
#include "engine/store/WholeFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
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
std::vector<ContentError> UnreadableEntries(const Project& project,
                                            const std::vector<size_t>& which) {
    std::vector<ContentError> errors;
    const auto& list = project.BuildList();
    for (const size_t i : which) {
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

const std::optional<std::string>& Program() {
    static const std::optional<std::string> program = ProgramIdentity();
    return program;
}

// The largest file any loader reads (a mesh's buffer): an input looked at again at a start
// is read whole, as its load read it.
constexpr size_t kMaxInputBytes = ContentLimits::kMeshBuffer;

// A record of no scene yet for the project as it was loaded, or nothing for a project no
// record can be kept of (one made in code, or a program with no identity).
std::optional<CheckRecord> EmptyRecord(const Project& project) {
    if (!Program() || project.Text().empty() || project.Folder().empty()) {
        return std::nullopt;
    }
    CheckRecord record;
    record.program = *Program();
    record.project = BytesDigest::Of(project.Text());
    record.scenes = project.BuildList().size();
    return record;
}

// A file's path as a record holds it: relative to the content folder's real path.
std::string RecordedPath(const std::filesystem::path& folder, const std::filesystem::path& file) {
    return file.lexically_normal().lexically_relative(folder).generic_string();
}

// The reads of one scene's load as a record holds them, or nothing when one of them cannot
// be told the same at a later look (a read that failed, a path outside the folder or one a
// record cannot hold).
std::optional<std::vector<NotedRead>> Inputs(const std::filesystem::path& folder,
                                             std::vector<NotedRead> reads) {
    for (NotedRead& read : reads) {
        std::string relative = RecordedPath(folder, read.path);
        if (read.kind == NotedRead::Kind::Unknown || !RecordablePath(relative)) {
            return std::nullopt;
        }
        read.path = std::move(relative);
    }
    return reads;
}

// Loads scene `i` of the build list, its reads (noted in `log`) noted in `record` when it
// passed; its error when it failed.
std::optional<ContentError> LoadHere(const Project& project, size_t i,
                                     std::optional<CheckRecord>& record, FileReadLog& log) {
    const auto& entry = project.BuildList()[i];
    try {
        // Built and thrown away: no creation call runs, so nothing happens in the game.
        SceneFiles::Load(project, entry.file, entry.name, static_cast<int>(i));
    } catch (const ContentException& e) {
        return e.Error();
    }
    if (record) {
        if (auto inputs = Inputs(project.Folder(), log.Take())) {
            record->inputs[i] = std::move(*inputs);
        } else {
            record->inputs.erase(i); // then checked at every start
        }
    }
    return std::nullopt;
}

// Loads the scenes `which` of the build list in turn in this process; the first error.
std::optional<ContentError> LoadEachHere(const Project& project, const std::vector<size_t>& which,
                                         std::optional<CheckRecord>& record) {
    // What an earlier load left in a cache would be handed out without a read in this log;
    // and the files are to be read as they stand.
    ClearRuntimeCaches();
    FileReadLog log;
    for (const size_t i : which) {
        if (auto error = LoadHere(project, i, record, log)) {
            return error;
        }
    }
    return std::nullopt;
}

// A scene's check as a child process hands it back.
struct SceneAnswer {
    std::vector<LogEntry> logs; // what its load logged, for the parent to log
    std::optional<ContentError> error;
    // Its reads, or nothing when one of them cannot be recorded (or the load failed).
    std::optional<std::vector<NotedRead>> inputs;
};

class Wire {
public:
    explicit Wire(std::string& out) : out_(out) {}
    void Number(std::uint64_t n) { out_.append(reinterpret_cast<const char*>(&n), sizeof n); }
    void Text(std::string_view text) {
        Number(text.size());
        out_.append(text);
    }

private:
    std::string& out_;
};

// Reads what Wire wrote; false from then on once the bytes do not hold what is asked.
class WireReader {
public:
    explicit WireReader(std::string_view in) : in_(in) {}
    bool Number(std::uint64_t& n) {
        if (!ok_ || in_.size() < sizeof n) {
            return ok_ = false;
        }
        std::memcpy(&n, in_.data(), sizeof n);
        in_.remove_prefix(sizeof n);
        return true;
    }
    bool Text(std::string& text) {
        std::uint64_t size = 0;
        if (!Number(size) || size > in_.size()) {
            return ok_ = false;
        }
        text.assign(in_.substr(0, size));
        in_.remove_prefix(size);
        return true;
    }
    bool Done() const { return ok_ && in_.empty(); }

private:
    std::string_view in_;
    bool ok_ = true;
};

void WriteAnswer(const SceneAnswer& answer, std::string& out) {
    Wire wire(out);
    wire.Number(answer.logs.size());
    for (const LogEntry& entry : answer.logs) {
        wire.Number(static_cast<std::uint64_t>(entry.level));
        wire.Text(entry.message);
        wire.Text(entry.context);
    }
    if (answer.error) {
        wire.Number(2);
        wire.Text(answer.error->file);
        wire.Number(static_cast<std::uint64_t>(static_cast<std::int64_t>(answer.error->line)));
        wire.Number(static_cast<std::uint64_t>(static_cast<std::int64_t>(answer.error->column)));
        wire.Text(answer.error->field);
        wire.Text(answer.error->reason);
    } else if (answer.inputs) {
        wire.Number(1);
        wire.Number(answer.inputs->size());
        for (const NotedRead& read : *answer.inputs) {
            wire.Text(read.path);
            wire.Number(static_cast<std::uint64_t>(read.kind));
            wire.Number(read.digest);
        }
    } else {
        wire.Number(0);
    }
}

std::optional<SceneAnswer> ReadAnswer(std::string_view bytes) {
    WireReader in(bytes);
    SceneAnswer answer;
    std::uint64_t logs = 0;
    if (!in.Number(logs) || logs > bytes.size()) {
        return std::nullopt;
    }
    for (std::uint64_t n = 0; n < logs; ++n) {
        std::uint64_t level = 0;
        LogEntry entry;
        if (!in.Number(level) || level > static_cast<std::uint64_t>(LogLevel::Error) ||
            !in.Text(entry.message) || !in.Text(entry.context)) {
            return std::nullopt;
        }
        entry.level = static_cast<LogLevel>(level);
        answer.logs.push_back(std::move(entry));
    }
    std::uint64_t outcome = 0;
    in.Number(outcome);
    if (outcome == 2) {
        ContentError error;
        std::uint64_t line = 0, column = 0;
        in.Text(error.file);
        in.Number(line);
        in.Number(column);
        in.Text(error.field);
        in.Text(error.reason);
        error.line = static_cast<int>(static_cast<std::int64_t>(line));
        error.column = static_cast<int>(static_cast<std::int64_t>(column));
        answer.error = std::move(error);
    } else if (outcome == 1) {
        std::uint64_t count = 0;
        if (!in.Number(count) || count > bytes.size()) {
            return std::nullopt;
        }
        answer.inputs.emplace(count);
        for (NotedRead& read : *answer.inputs) {
            std::uint64_t kind = 0;
            in.Text(read.path);
            in.Number(kind);
            in.Number(read.digest);
            if (kind > static_cast<std::uint64_t>(NotedRead::Kind::Unknown)) {
                return std::nullopt;
            }
            read.kind = static_cast<NotedRead::Kind>(kind);
        }
    } else if (outcome != 0) {
        return std::nullopt;
    }
    if (!in.Done()) {
        return std::nullopt;
    }
    return answer;
}

// Keeps what a child's loads log, for its answer.
class Captured final : public LogSink {
public:
    void Write(const LogEntry& entry) override { entries.push_back(entry); }
    std::vector<LogEntry> entries;
};

// The scenes `which` loaded in child processes, one job a scene.
class ForkedLoads final : public ForkedJobs {
public:
    ForkedLoads(const Project& project, const std::vector<size_t>& which)
        : project_(project), which_(which) {}

    void Begin() override {
        // What the parent's sinks would take is kept for the parent to log; the sinks
        // themselves (a console, a file) are the parent's.
        for (const LogLevel level :
             {LogLevel::Debug, LogLevel::Info, LogLevel::Warning, LogLevel::Error}) {
            if (Log::Wants(level)) {
                capture_->minLevel = level;
                break;
            }
        }
        const bool wanted = Log::Wants(LogLevel::Error);
        Log::ClearSinks();
        if (wanted) {
            Log::AddSink(capture_);
        }
        ClearRuntimeCaches();
        log_.emplace();
    }

    bool Run(size_t job, std::string& out) override {
        const size_t i = which_[job];
        const auto& entry = project_.BuildList()[i];
        SceneAnswer answer;
        try {
            // Not destroyed: it goes with the child.
            (void)SceneFiles::Load(project_, entry.file, entry.name, static_cast<int>(i)).release();
            answer.inputs = Inputs(project_.Folder(), log_->Take());
        } catch (const ContentException& e) {
            answer.error = e.Error();
        }
        answer.logs = std::move(capture_->entries);
        capture_->entries.clear();
        WriteAnswer(answer, out);
        return answer.error.has_value();
    }

private:
    const Project& project_;
    const std::vector<size_t>& which_;
    std::shared_ptr<Captured> capture_ = std::make_shared<Captured>();
    std::optional<FileReadLog> log_;
};

// Loads the scenes `which` in up to `processes` child processes (more than one of them and
// a process fit to fork) or else here; the first error in build-list order, as loading them
// in turn here would find it, with what the loads before it logged.
std::optional<ContentError> LoadEach(const Project& project, const std::vector<size_t>& which,
                                     std::optional<CheckRecord>& record, size_t processes) {
    processes = std::min({processes, which.size(), ForkableProcesses()});
    if (processes < 2) {
        return LoadEachHere(project, which, record);
    }
    ForkedLoads loads(project, which);
    const std::vector<ForkedAnswer> answers = RunForked(loads, which.size(), processes);
    std::optional<FileReadLog> here; // for the loads no child could be made for
    for (size_t job = 0; job < which.size(); ++job) {
        const size_t i = which[job];
        const std::string file = project.BuildList()[i].file.generic_string();
        const ForkedAnswer& forked = answers[job];
        if (forked.status == ForkedAnswer::Status::NotStarted) {
            if (!here) {
                ClearRuntimeCaches();
                here.emplace();
            }
            if (auto error = LoadHere(project, i, record, *here)) {
                return error;
            }
            continue;
        }
        // A child skips its other scenes only after a failure, which comes before them.
        std::optional<SceneAnswer> answer;
        if (forked.status == ForkedAnswer::Status::Answered) {
            answer = ReadAnswer(forked.answer);
        }
        if (!answer) {
            ContentError error;
            error.file = file;
            error.reason = "the check of this scene ended without a verdict: " +
                           (forked.status == ForkedAnswer::Status::Answered
                                ? std::string("its answer could not be read")
                            : forked.problem.empty() ? std::string("it was not run")
                                                     : forked.problem);
            return error;
        }
        for (const LogEntry& entry : answer->logs) {
            Log::Forward(entry);
        }
        if (answer->error) {
            return answer->error;
        }
        if (record) {
            if (answer->inputs) {
                record->inputs[i] = std::move(*answer->inputs);
            } else {
                record->inputs.erase(i);
            }
        }
    }
    return std::nullopt;
}

std::vector<ContentError> CheckScenes(const Project& project, const std::vector<size_t>& which,
                                      std::optional<CheckRecord>& record, size_t processes) {
    if (std::vector<ContentError> errors = UnreadableEntries(project, which); !errors.empty()) {
        return errors;
    }
    if (std::optional<ContentError> error = LoadEach(project, which, record, processes)) {
        return {*error};
    }
    return {};
}

// A record file's text, when it is a regular file small enough to be one.
std::optional<std::string> RecordFile(const std::filesystem::path& file) {
    if (file.empty()) {
        return std::nullopt;
    }
    FileRead read = ReadRegularFile(file, CheckRecord::kMaxBytes);
    if (read.status != FileRead::Status::Ok) {
        return std::nullopt;
    }
    return std::move(read.text);
}

// The record `text` holds when it is of this program, this project.json and build list.
std::optional<CheckRecord> RecordFor(const CheckRecord& current,
                                     const std::optional<std::string>& text) {
    std::optional<CheckRecord> record = text ? ParseCheckRecord(*text) : std::nullopt;
    if (!record || record->program != current.program || record->project != current.project ||
        record->scenes != current.scenes) {
        return std::nullopt;
    }
    return record;
}

// Whether the content files a record names hold now what they held at its check; each file
// is looked at once, however many scenes read it.
class InputsNow {
public:
    explicit InputsNow(const Project& project) : project_(project) {}

    bool Unchanged(const std::vector<NotedRead>& inputs) {
        for (const NotedRead& input : inputs) {
            auto [it, added] = now_.try_emplace(input.path);
            if (added) {
                it->second = Look(input.path);
            }
            if (it->second != input) {
                return false;
            }
        }
        return true;
    }

private:
    NotedRead Look(const std::string& relative) const {
        NotedRead now{relative, NotedRead::Kind::Unknown, 0};
        try {
            const FileRead read =
                ReadRegularFile(project_.Resolve(relative, relative, ""), kMaxInputBytes);
            if (read.status == FileRead::Status::Ok) {
                now.kind = NotedRead::Kind::Read;
                now.digest = BytesDigest::Of(read.text);
            } else if (read.status == FileRead::Status::Missing) {
                now.kind = NotedRead::Kind::Missing;
            }
        } catch (const ContentException&) {
            // It leads out of the folder now: not what the check saw.
        }
        return now;
    }

    const Project& project_;
    std::unordered_map<std::string, NotedRead> now_;
};

// Whether a record's inputs for scene `index` of the build list hold its own scene file as
// read: every load of it reads that file, so a list without it (none at all, or another
// scene's files) was made by no check of this scene, and the record's word on it is not
// taken.
bool NamesItsSceneFile(const Project& project, const std::filesystem::path& folder, size_t index,
                       const std::vector<NotedRead>& inputs) {
    const std::string file = project.BuildList()[index].file.string();
    std::string own;
    try {
        own = RecordedPath(folder, project.Resolve(file, file, ""));
    } catch (const ContentException&) {
        return false;
    }
    return std::any_of(inputs.begin(), inputs.end(), [&](const NotedRead& input) {
        return input.kind == NotedRead::Kind::Read && input.path == own;
    });
}

void Remember(const std::filesystem::path& file, const CheckRecord& record,
              const std::optional<std::string>& before) {
    const std::string text = FormatCheckRecord(record);
    if (text == before) {
        return;
    }
    // Whatever else stands in its place (a pipe, a device) is left as it is: a write into a
    // pipe nobody reads would hold the start up for good.
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(file, ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        Log::Info("The content check is not remembered (" + file.string() +
                  ": it is not a regular file); the next start checks again");
        return;
    }
    std::filesystem::create_directories(file.parent_path(), ec);
    // Not synced: the record only saves loads, and one lost to a crash or a power cut (or
    // left empty or cut short, which reads as no record) costs the next start a check. The
    // two syncs took 5 to 50 ms of waiting on a busy disk, more than the loads it saves.
    if (auto problem = WriteWholeFileUnsynced(file, text)) {
        Log::Info("The content check is not remembered (" + file.string() + ": " + *problem +
                  "); the next start checks again");
    }
}

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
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

BuildListVerdict CheckBuildList(const Project& project, const CheckRecords& records,
                                size_t processes) {
    const size_t count = project.BuildList().size();
    std::optional<CheckRecord> record = EmptyRecord(project);
    // Each scene a record vouches for, with the files its check read: none of them changed
    // (or, sealed, none could have).
    const std::optional<std::string> kept = RecordFile(records.kept);
    std::vector<std::string> vouchers;
    if (record) {
        InputsNow now(project);
        const std::filesystem::path folder = project.Folder();
        const auto take = [&](const std::filesystem::path& file,
                              const std::optional<std::string>& text, bool sealed) {
            std::optional<CheckRecord> earlier = RecordFor(*record, text);
            if (!earlier) {
                return;
            }
            bool vouched = false;
            for (auto& [scene, inputs] : earlier->inputs) {
                if (!record->inputs.contains(scene) &&
                    NamesItsSceneFile(project, folder, scene, inputs) &&
                    (sealed || now.Unchanged(inputs))) {
                    record->inputs.emplace(scene, std::move(inputs));
                    vouched = true;
                }
            }
            if (vouched) {
                vouchers.push_back(file.string() + (sealed ? ", packed with the content" : ""));
            }
        };
        take(records.shipped, RecordFile(records.shipped), records.sealed);
        take(records.kept, kept, false);
    }
    BuildListVerdict verdict;
    for (size_t i = 0; i < count; ++i) {
        if (!record || !record->inputs.contains(i)) {
            verdict.loaded.push_back(i);
        }
    }
    if (verdict.loaded.empty()) {
        Log::Info("The content is as this program checked it before: the build list is not "
                  "loaded again (" +
                  Joined(vouchers) + ")");
        return verdict;
    }
    if (!vouchers.empty()) {
        std::vector<std::string> names;
        for (const size_t i : verdict.loaded) {
            names.push_back(project.BuildList()[i].file.generic_string());
        }
        Log::Info("The content is as this program checked it before but for " +
                  std::to_string(verdict.loaded.size()) + " of " + std::to_string(count) +
                  " scenes, which are loaded again: " + Joined(names) + " (" + Joined(vouchers) +
                  ")");
    }
    verdict.errors = CheckScenes(project, verdict.loaded, record, processes);
    if (verdict.errors.empty() && record && !records.kept.empty()) {
        Remember(records.kept, *record, kept);
    }
    return verdict;
}

std::vector<ContentError> ValidateBuildList(const Project& project, const CheckRecords& records) {
    return CheckBuildList(project, records).errors;
}

RecordedCheck RecordBuildListCheck(const Project& project, const std::filesystem::path& record) {
    RecordedCheck result;
    std::optional<CheckRecord> made = EmptyRecord(project);
    std::vector<size_t> every(project.BuildList().size());
    std::iota(every.begin(), every.end(), size_t{0});
    result.errors = CheckScenes(project, every, made, kEveryProcessor);
    if (!result.errors.empty()) {
        return result;
    }
    if (!Program()) {
        result.problem = "this program has no build identity to record the check under";
    } else if (!made) {
        result.problem = "the content folder's project.json or real path cannot be told";
    } else {
        result.problem = WriteWholeFile(record, FormatCheckRecord(*made));
    }
    return result;
}

} // namespace Engine
