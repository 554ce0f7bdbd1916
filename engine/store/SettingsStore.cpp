#include "engine/store/SettingsStore.h"

#include "engine/core/FloatText.h"
#include "engine/core/Log.h"
#include "engine/core/PrintableText.h"
#include "engine/scene/ContentError.h"
#include "engine/scene/JsonReader.h"
#include "engine/scene/RegularFile.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Engine {

using Json = nlohmann::json;

namespace {

constexpr const char* kInts = "ints";
constexpr const char* kFloats = "floats";
constexpr const char* kStrings = "strings";

std::string Reason(int err) {
    return err == 0 ? std::string("unknown reason") : std::string(std::strerror(err));
}

// Temporary files are "<name>.tmp.<pid>.<n>": never one a planted link or another program
// already uses (they are created exclusively), and all found by their prefix when left over.
std::string TempPrefix(const std::filesystem::path& file) {
    return file.filename().string() + ".tmp";
}

std::filesystem::path TempPath(const std::filesystem::path& file, unsigned long sequence) {
    return file.parent_path() /
           (TempPrefix(file) + "." + std::to_string(::getpid()) + "." + std::to_string(sequence));
}

std::filesystem::path LockPath(const std::filesystem::path& file) {
    return file.parent_path() / (file.filename().string() + ".lock");
}

// A value from the file or the game in a log line: printable, and short.
std::string Excerpt(std::string_view s) {
    constexpr size_t kLongest = 60;
    if (s.size() <= kLongest) {
        return PrintableText(s);
    }
    size_t cut = kLongest;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) {
        --cut; // not inside a character
    }
    return PrintableText(s.substr(0, cut)) + "...";
}

std::string Quoted(std::string_view s) {
    std::string quoted = "\"";
    quoted += Excerpt(s);
    quoted += '"';
    return quoted;
}

// A JSON string as the JSON library prints it with non-ASCII text kept: the values were
// checked to be UTF-8 when set.
void AppendJsonString(std::string& out, std::string_view s) {
    out += '"';
    for (const char c : s) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                constexpr char kHex[] = "0123456789abcdef";
                out += "\\u00";
                out += kHex[(c >> 4) & 0xF];
                out += kHex[c & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void AppendNumber(std::string& out, int i) {
    char text[16];
    out.append(text, std::to_chars(text, text + sizeof text, i).ptr);
}

// The float's shortest text, which reads back as the same float; a whole number keeps a
// ".0" so that it reads back as a float.
void AppendFloat(std::string& out, float f) {
    char text[kFloatTextSize];
    const std::string_view printed = ShortestFloatText(text, f);
    out += printed;
    if (printed.find_first_of(".e") == std::string_view::npos) {
        out += ".0";
    }
}

using ValueMap = std::map<std::string, std::variant<int, float, std::string>, std::less<>>;

// Reads the sections into `values`; the problem, if the text is not a settings file.
std::optional<std::string> ParseSettings(const std::string& text, ValueMap& values) {
    Json j;
    try {
        j = ParseJson(text, "", JsonKinds::kSettings);
    } catch (const ContentException& e) {
        const ContentError& error = e.Error();
        return error.line > 0 ? fmt::format("line {}, column {}: {}", error.line, error.column,
                                            PrintableText(error.reason))
                              : PrintableText(error.reason);
    }
    if (!j.is_object()) {
        return std::string("expected a JSON object at the top, found ") + j.type_name();
    }
    std::map<std::string, const char*, std::less<>> sectionOf;
    for (auto sectionIt = j.begin(); sectionIt != j.end(); ++sectionIt) {
        // Named variables, not a structured binding: lambdas below capture them.
        const std::string& section = sectionIt.key();
        const Json& members = sectionIt.value();
        const char* kind = section == kInts      ? kInts
                           : section == kFloats  ? kFloats
                           : section == kStrings ? kStrings
                                                 : nullptr;
        if (kind == nullptr) {
            return "unknown section " + Quoted(section) +
                   " (expected only \"ints\", \"floats\" and \"strings\")";
        }
        if (!members.is_object()) {
            return "section " + Quoted(section) + " is " + members.type_name() +
                   ", expected an object";
        }
        for (auto memberIt = members.begin(); memberIt != members.end(); ++memberIt) {
            const std::string& key = memberIt.key();
            const Json& v = memberIt.value();
            const auto wrong = [&](std::string_view expected) {
                return "the value of " + Quoted(key) + " in " + Quoted(section) +
                       " has the wrong type (" + Excerpt(v.dump()) + ", expected " +
                       std::string(expected) + ")";
            };
            if (kind == kInts) {
                // The parser keeps non-negative integers unsigned and negative ones signed.
                const bool fits =
                    v.is_number_unsigned() ? v.get<std::uint64_t>() <= std::uint64_t{INT32_MAX}
                    : v.is_number_integer()
                        ? v.get<std::int64_t>() >= INT32_MIN && v.get<std::int64_t>() <= INT32_MAX
                        : false;
                if (!fits) {
                    return wrong("a 32-bit integer");
                }
                values[key] = v.get<int>();
            } else if (kind == kFloats) {
                const double d = v.is_number() ? v.get<double>() : 0.0;
                if (!v.is_number() || !std::isfinite(d) ||
                    std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
                    return wrong("a finite 32-bit float");
                }
                values[key] = static_cast<float>(d);
            } else {
                if (!v.is_string()) {
                    return wrong("a string");
                }
                values[key] = v.get<std::string>();
            }
            if (auto [it, fresh] = sectionOf.emplace(key, kind); !fresh) {
                return "the key " + Quoted(key) + " is in both " + Quoted(it->second) + " and " +
                       Quoted(kind) + " (a key has one type)";
            }
        }
    }
    return std::nullopt;
}

bool SameValue(const std::variant<int, float, std::string>& a,
               const std::variant<int, float, std::string>& b) {
    if (a.index() != b.index()) {
        return false;
    }
    if (const float* fa = std::get_if<float>(&a)) {
        // Bitwise, so that 0 and -0 differ (they are written differently).
        const float fb = std::get<float>(b);
        return std::memcmp(fa, &fb, sizeof fb) == 0;
    }
    return a == b;
}

} // namespace

// ---- real file operations ----

bool FileOps::WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    // Exclusive and not through a link: whatever is already there is not ours to write.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    const auto fail = [&] {
        const int err = errno;
        ::close(fd);
        ::unlink(path.c_str()); // ours: made by the open above
        errno = err;
        return false;
    };
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return fail();
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        return fail();
    }
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(path.c_str());
        errno = err;
        return false;
    }
    return true;
}

bool FileOps::Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

std::chrono::steady_clock::time_point FileOps::Now() {
    return std::chrono::steady_clock::now();
}

bool FileOps::SyncDirectory(const std::filesystem::path& dir) {
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool ok = ::fsync(fd) == 0;
    const int err = errno;
    // Some file systems cannot sync a folder; there is nothing more to do on them.
    if (!ok && (err == EINVAL || err == ENOTSUP || err == EOPNOTSUPP)) {
        ok = true;
    }
    ::close(fd);
    errno = ok ? 0 : err;
    return ok;
}

// ---- the store ----

SettingsStore::SettingsStore(std::filesystem::path file, std::shared_ptr<FileOps> ops)
    : file_(std::move(file)), ops_(ops ? std::move(ops) : std::make_shared<FileOps>()) {
    if (!file_.empty()) {
        Load();
    }
}

SettingsStore::~SettingsStore() {
    if (lockFd_ >= 0) {
        ::close(lockFd_); // lets the lock go
    }
}

void SettingsStore::Lock() {
    lockFd_ = ::open(LockPath(file_).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (lockFd_ < 0) {
        // A folder we cannot even make a file in: the writes will fail and say so.
        return;
    }
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) == 0) {
        const std::string pid = std::to_string(::getpid()) + "\n";
        if (::ftruncate(lockFd_, 0) != 0 ||
            ::pwrite(lockFd_, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
            // The lock holds without the note of who holds it.
        }
        return;
    }
    const int err = errno;
    char text[32] = {};
    const ssize_t n = ::pread(lockFd_, text, sizeof text - 1, 0);
    ::close(lockFd_);
    lockFd_ = -1;
    long holder = 0;
    if (n > 0) {
        std::from_chars(text, text + n, holder);
    }
    heldBy_ = holder;
    writeBlock_ = err == EWOULDBLOCK
                      ? fmt::format("the data folder is in use by another program ({}); only one "
                                    "program at a time keeps its settings there",
                                    holder > 0 ? "process " + std::to_string(holder)
                                               : std::string("process unknown"))
                      : "the data folder's lock could not be taken (" + Reason(err) + ")";
    Log::Error("Settings in " + file_.parent_path().string() +
               " are read but will not be saved: " + writeBlock_);
}

void SettingsStore::Load() {
    std::error_code ec;
    if (const auto folder = file_.parent_path(); !folder.empty()) {
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            Log::Error("Settings folder " + folder.string() + " could not be created (" +
                       ec.message() + "); settings will not be saved to " + file_.string());
        }
    }
    Lock();
    const bool owner = !heldBy_;
    if (owner) {
        // A temporary file left by an interrupted write never replaced the real one: the
        // real file (or its absence) is the last complete state. Drop the leftovers (only
        // the program that holds the folder may: another one may be writing its own).
        const std::string prefix = TempPrefix(file_);
        const std::filesystem::path folder =
            file_.parent_path().empty() ? std::filesystem::path(".") : file_.parent_path();
        for (auto it = std::filesystem::directory_iterator(folder, ec);
             !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
            if (it->path().filename().string().rfind(prefix, 0) == 0) {
                std::error_code ignored;
                std::filesystem::remove(it->path(), ignored); // a link itself, not its target
            }
        }
    }

    FileRead read = ReadRegularFile(file_, JsonKinds::kSettings.maxBytes);
    std::optional<std::string> problem;
    switch (read.status) {
    case FileRead::Status::Missing:
        return;
    case FileRead::Status::Failed:
        problem = "cannot read it: " + read.reason;
        break;
    case FileRead::Status::Ok: {
        ValueMap values;
        problem = ParseSettings(read.text, values);
        if (!problem) {
            values_ = std::move(values);
            return;
        }
        break;
    }
    }
    if (!owner) {
        // The file belongs to the program that holds the folder; it is not ours to move.
        loadProblem_ = "Settings file " + file_.string() + " could not be read (" + *problem +
                       "); the settings start empty";
        Log::Error(*loadProblem_);
        return;
    }

    // Keep the unreadable file for the user under a free name next to it; never write
    // over it.
    std::filesystem::path aside = file_.string() + ".unreadable";
    for (int i = 1; std::filesystem::exists(std::filesystem::symlink_status(aside, ec)); ++i) {
        aside = file_.string() + ".unreadable." + std::to_string(i);
    }
    errno = 0;
    if (ops_->Rename(file_, aside)) {
        ops_->SyncDirectory(file_.parent_path());
        loadProblem_ = "Settings file " + file_.string() + " could not be read (" + *problem +
                       "); it was moved to " + aside.string() + " and the settings start empty";
    } else {
        const int renameErr = errno;
        loadProblem_ = "Settings file " + file_.string() + " could not be read (" + *problem +
                       ") and could not be moved to " + aside.string() + " (" + Reason(renameErr) +
                       "); it is left as it is, the settings start empty and will not be saved";
        writeBlock_ = "the unreadable file there is never overwritten. " + *loadProblem_;
    }
    Log::Error(*loadProblem_);
}

bool SettingsStore::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

int SettingsStore::GetInt(std::string_view key, int defaultValue) const {
    auto it = values_.find(key);
    const int* v = it != values_.end() ? std::get_if<int>(&it->second) : nullptr;
    return v ? *v : defaultValue;
}

float SettingsStore::GetFloat(std::string_view key, float defaultValue) const {
    auto it = values_.find(key);
    const float* v = it != values_.end() ? std::get_if<float>(&it->second) : nullptr;
    return v ? *v : defaultValue;
}

std::string SettingsStore::GetString(std::string_view key, std::string_view defaultValue) const {
    auto it = values_.find(key);
    const std::string* v = it != values_.end() ? std::get_if<std::string>(&it->second) : nullptr;
    return v ? *v : std::string(defaultValue);
}

void SettingsStore::Put(std::string_view key, Value value) {
    if (!ValidUtf8(key)) {
        Log::Error("Settings: the key " + Quoted(key) +
                   " is not valid UTF-8 and cannot be stored; the value was not set");
        return;
    }
    if (auto it = values_.find(key); it != values_.end()) {
        if (SameValue(it->second, value)) {
            return;
        }
        it->second = std::move(value);
    } else {
        values_.emplace(std::string(key), std::move(value));
    }
    dirty_ = true;
}

void SettingsStore::SetInt(std::string_view key, int value) {
    Put(key, value);
}

void SettingsStore::SetFloat(std::string_view key, float value) {
    if (!std::isfinite(value)) {
        Log::Error("Settings: " + Quoted(key) + " cannot be set to " +
                   (std::isnan(value) ? std::string("NaN") : std::string("an infinity")) +
                   " (only finite floats can be stored); the value was not set");
        return;
    }
    Put(key, value);
}

void SettingsStore::SetString(std::string_view key, std::string_view value) {
    if (!ValidUtf8(value)) {
        Log::Error("Settings: the string for " + Quoted(key) + " is not valid UTF-8 (" +
                   Quoted(value) + ") and cannot be stored; the value was not set");
        return;
    }
    Put(key, std::string(value));
}

void SettingsStore::DeleteKey(std::string_view key) {
    if (auto it = values_.find(key); it != values_.end()) {
        values_.erase(it);
        dirty_ = true;
    }
}

void SettingsStore::DeleteAll() {
    if (!values_.empty()) {
        values_.clear();
        dirty_ = true;
    }
}

void SettingsStore::Serialize(std::string& out) const {
    // Written by hand into a buffer kept between flushes (a JSON document and its text
    // would be built anew for every coin the player takes): the same layout as the JSON
    // library's two-space print, keys in the map's byte order.
    out.clear();
    out += '{';
    const char* sections[] = {kFloats, kInts, kStrings}; // sorted, as the keys are
    for (int s = 0; s < 3; ++s) {
        out += s == 0 ? "\n  \"" : ",\n  \"";
        out += sections[s];
        out += "\": {";
        bool any = false;
        for (const auto& [key, value] : values_) {
            const bool here = s == 0   ? std::holds_alternative<float>(value)
                              : s == 1 ? std::holds_alternative<int>(value)
                                       : std::holds_alternative<std::string>(value);
            if (!here) {
                continue;
            }
            out += any ? ",\n    " : "\n    ";
            any = true;
            AppendJsonString(out, key);
            out += ": ";
            if (const int* i = std::get_if<int>(&value)) {
                AppendNumber(out, *i);
            } else if (const float* f = std::get_if<float>(&value)) {
                AppendFloat(out, *f);
            } else {
                AppendJsonString(out, std::get<std::string>(value));
            }
        }
        out += any ? "\n  }" : "}";
    }
    out += "\n}\n";
}

bool SettingsStore::FlushIfDirty() {
    if (!dirty_ || file_.empty()) {
        return true;
    }
    if (!writeBlock_.empty()) {
        return Failed(writeBlock_);
    }
    std::string& bytes = bytes_;
    Serialize(bytes);
    if (bytes.size() > JsonKinds::kSettings.maxBytes) {
        // Written, it could not be read back: keep the file that can.
        return Failed(fmt::format("the settings would take {} bytes, more than the {} a settings "
                                  "file may have; the file keeps its last state",
                                  bytes.size(), JsonKinds::kSettings.maxBytes));
    }
    if (temp_.empty()) {
        temp_ = TempPath(file_, tempSequence_);
        folder_ = file_.parent_path();
    }
    // The temporary file's name stays while the writes work (a rename leaves it free again)
    // and changes after every failed attempt, so a leftover or a planted link never blocks
    // the next one. It is not in the reason: a reason that stays the same is not reported
    // again at once.
    const auto nextName = [this] { temp_ = TempPath(file_, ++tempSequence_); };
    errno = 0;
    std::error_code ignored;
    if (!ops_->WriteFile(temp_, bytes)) {
        const int err = errno;
        std::filesystem::remove(temp_, ignored); // a part written, or a link planted there
        nextName();
        return Failed("cannot write its temporary file (" + Reason(err) + ")");
    }
    errno = 0;
    if (!ops_->Rename(temp_, file_)) {
        const int err = errno;
        std::filesystem::remove(temp_, ignored);
        nextName();
        return Failed("cannot rename its temporary file over it (" + Reason(err) + ")");
    }
    // The rename made the new file current; syncing the folder makes that survive a power
    // cut. Until it has worked, the changes count as unwritten.
    errno = 0;
    if (!ops_->SyncDirectory(folder_)) {
        const int err = errno;
        return Failed("it was written but its folder could not be synced (" + Reason(err) +
                      "), so it may not survive a power cut");
    }
    dirty_ = false;
    if (failures_ > 0) {
        Log::Info(fmt::format("Settings saved to {} again, after {} failed attempt{}",
                              file_.string(), failures_, failures_ == 1 ? "" : "s"));
        failures_ = 0;
        lastFailure_.clear();
    }
    return true;
}

// A write that fails tends to fail every frame (a full or read-only disk): logged when it
// starts failing, when the reason changes, and every 30 s while it goes on.
bool SettingsStore::Failed(const std::string& reason) {
    const auto now = ops_->Now();
    if (failures_ == 0 || reason != lastFailure_ || now - lastLogged_ >= std::chrono::seconds(30)) {
        Log::Error("Settings not saved to " + file_.string() + ": " + reason +
                   (failures_ > 0 ? fmt::format(" ({} failed attempts so far)", failures_ + 1)
                                  : std::string()) +
                   "; trying again at the next flush");
        lastLogged_ = now;
        lastFailure_ = reason;
    }
    ++failures_;
    return false;
}

} // namespace Engine
