#include "engine/store/SettingsStore.h"

#include "engine/core/Log.h"

#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <nlohmann/json.hpp>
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

std::filesystem::path TempPath(const std::filesystem::path& file) {
    return file.parent_path() / (file.filename().string() + ".tmp");
}

// Length of the well-formed UTF-8 sequence starting at s[i] (Unicode table 3-7: no
// overlong forms, no surrogates, nothing above U+10FFFF), 0 when there is none.
size_t Utf8SequenceAt(std::string_view s, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = byte(i);
    if (b < 0x80) {
        return 1;
    }
    size_t n = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        lo = b == 0xE0 ? 0xA0 : 0x80;
        hi = b == 0xED ? 0x9F : 0xBF;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        lo = b == 0xF0 ? 0x90 : 0x80;
        hi = b == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (s.size() - i < n) {
        return 0;
    }
    for (size_t k = 1; k < n; ++k) {
        const unsigned char c = byte(i + k);
        if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) {
            return 0;
        }
    }
    return n;
}

bool ValidUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const size_t n = Utf8SequenceAt(s, i);
        if (n == 0) {
            return false;
        }
        i += n;
    }
    return true;
}

// The text for a log message: valid UTF-8 as it is, other bytes as \xNN.
std::string Printable(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        if (const size_t n = Utf8SequenceAt(s, i); n != 0) {
            out.append(s.substr(i, n));
            i += n;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(s[i]));
            out += hex;
            ++i;
        }
    }
    return out;
}

std::string Quoted(std::string_view s) {
    std::string quoted = "\"";
    quoted += Printable(s);
    quoted += '"';
    return quoted;
}

// The JSON library keeps numbers as doubles and prints the shortest text that reads back
// as the same double; for a float that is e.g. 0.3499999940395355 instead of 0.35. Hand it
// the double nearest to the float's own shortest text instead, when that narrows back to
// exactly the same float (it practically always does; otherwise the exact widening).
double FloatForJson(float f) {
    char text[64];
    const auto printed = std::to_chars(text, text + sizeof text, f);
    if (printed.ec == std::errc{}) {
        double d = 0;
        const auto read = std::from_chars(text, printed.ptr, d);
        if (read.ec == std::errc{} && read.ptr == printed.ptr && static_cast<float>(d) == f &&
            std::signbit(d) == std::signbit(f)) {
            return d;
        }
    }
    return static_cast<double>(f);
}

enum class ReadStatus { Ok, Missing, Failed };

ReadStatus ReadWholeFile(const std::filesystem::path& path, std::string& out, int& err) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        err = errno;
        return err == ENOENT ? ReadStatus::Missing : ReadStatus::Failed;
    }
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            err = errno;
            ::close(fd);
            return ReadStatus::Failed;
        }
        if (n == 0) {
            break;
        }
        out.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return ReadStatus::Ok;
}

using ValueMap = std::map<std::string, std::variant<int, float, std::string>, std::less<>>;

// Reads the sections into `values`; the problem, if the text is not a settings file.
std::optional<std::string> ParseSettings(const std::string& text, ValueMap& values) {
    Json j;
    try {
        j = Json::parse(text);
    } catch (const Json::parse_error& e) {
        return std::string(e.what()); // names line and column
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
                       " has the wrong type (" + v.dump() + ", expected " + std::string(expected) +
                       ")";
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
        return std::bit_cast<std::uint32_t>(*fa) ==
               std::bit_cast<std::uint32_t>(std::get<float>(b));
    }
    return a == b;
}

} // namespace

// ---- real file operations ----

bool FileOps::WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int err = errno;
            ::close(fd);
            errno = err;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return false;
    }
    return ::close(fd) == 0;
}

bool FileOps::Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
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

void SettingsStore::Load() {
    std::error_code ec;
    if (const auto folder = file_.parent_path(); !folder.empty()) {
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            Log::Error("Settings folder " + folder.string() + " could not be created (" +
                       ec.message() + "); settings will not be saved to " + file_.string());
        }
    }
    // A temporary file left by an interrupted write never replaced the real one: the real
    // file (or its absence) is the last complete state. Drop the leftover.
    std::filesystem::remove(TempPath(file_), ec);

    std::string text;
    int err = 0;
    std::optional<std::string> problem;
    switch (ReadWholeFile(file_, text, err)) {
    case ReadStatus::Missing:
        return;
    case ReadStatus::Failed:
        problem = "cannot read it: " + Reason(err);
        break;
    case ReadStatus::Ok: {
        ValueMap values;
        problem = ParseSettings(text, values);
        if (!problem) {
            values_ = std::move(values);
            return;
        }
        break;
    }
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
        blocked_ = true;
        loadProblem_ = "Settings file " + file_.string() + " could not be read (" + *problem +
                       ") and could not be moved to " + aside.string() + " (" + Reason(renameErr) +
                       "); it is left as it is, the settings start empty and will not be saved";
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

std::string SettingsStore::Serialize() const {
    Json j = {{kInts, Json::object()}, {kFloats, Json::object()}, {kStrings, Json::object()}};
    for (const auto& [key, value] : values_) {
        if (const int* i = std::get_if<int>(&value)) {
            j[kInts][key] = *i;
        } else if (const float* f = std::get_if<float>(&value)) {
            j[kFloats][key] = FloatForJson(*f);
        } else {
            j[kStrings][key] = std::get<std::string>(value);
        }
    }
    // Keys are sorted: the JSON object is an ordered map.
    return j.dump(2) + "\n";
}

bool SettingsStore::FlushIfDirty() {
    if (!dirty_ || file_.empty()) {
        return true;
    }
    if (blocked_) {
        Log::Error("Settings not saved to " + file_.string() +
                   ": the unreadable file there is never overwritten. " + *loadProblem_);
        return false;
    }
    std::string bytes;
    try {
        bytes = Serialize();
    } catch (const Json::exception& e) { // not expected: every value was checked when set
        Log::Error("Settings not saved to " + file_.string() + ": " + e.what());
        return false;
    }
    const std::filesystem::path temp = TempPath(file_);
    errno = 0;
    if (!ops_->WriteFile(temp, bytes)) {
        const int err = errno;
        Log::Error("Settings not saved to " + file_.string() + ": cannot write " + temp.string() +
                   " (" + Reason(err) + "); trying again at the next flush");
        return false;
    }
    errno = 0;
    if (!ops_->Rename(temp, file_)) {
        const int err = errno;
        Log::Error("Settings not saved to " + file_.string() + ": cannot rename " + temp.string() +
                   " over it (" + Reason(err) + "); trying again at the next flush");
        return false;
    }
    // The rename made the new file current; syncing the folder makes that survive a power
    // cut. Until it has worked, the changes count as unwritten.
    errno = 0;
    if (!ops_->SyncDirectory(file_.parent_path())) {
        const int err = errno;
        Log::Error("Settings written to " + file_.string() +
                   " but its folder could not be synced (" + Reason(err) +
                   "), so they may not survive a power cut; trying again at the "
                   "next flush");
        return false;
    }
    dirty_ = false;
    return true;
}

} // namespace Engine
