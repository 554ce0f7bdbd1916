#include "engine/store/SettingsStore.h"

#include "engine/core/Log.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unistd.h>

namespace Engine {

using Json = nlohmann::json;

namespace {
std::string Errno() {
    return std::strerror(errno);
}

std::filesystem::path TempPath(const std::filesystem::path& file) {
    return file.parent_path() / (file.filename().string() + ".tmp");
}
} // namespace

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
            ::close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

bool FileOps::Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool FileOps::SyncDirectory(const std::filesystem::path& dir) {
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

SettingsStore::SettingsStore(std::filesystem::path file, std::shared_ptr<FileOps> ops)
    : file_(std::move(file)), ops_(ops ? std::move(ops) : std::make_shared<FileOps>()) {
    if (!file_.empty()) {
        Load();
    }
}

void SettingsStore::Load() {
    std::error_code ec;
    if (!file_.parent_path().empty()) {
        std::filesystem::create_directories(file_.parent_path(), ec);
    }
    // A temporary file left by an interrupted write never replaced the real one: drop it.
    std::filesystem::remove(TempPath(file_), ec);
    if (!std::filesystem::exists(file_, ec)) {
        return;
    }
    std::ifstream in(file_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string problem;
    if (!in.good() && !in.eof()) {
        problem = "cannot read it";
    } else {
        try {
            const Json j = Json::parse(text.str());
            if (!j.is_object()) {
                problem = "expected a JSON object";
            }
            for (const char* section : {"ints", "floats", "strings"}) {
                if (!problem.empty()) {
                    break;
                }
                if (!j.contains(section)) {
                    continue;
                }
                if (!j[section].is_object()) {
                    problem = std::string("\"") + section + "\" is not an object";
                    break;
                }
                for (auto it = j[section].begin(); it != j[section].end(); ++it) {
                    const Json& v = it.value();
                    if (section[0] == 'i' && v.is_number_integer()) {
                        values_[it.key()] = v.get<int>();
                    } else if (section[0] == 'f' && v.is_number()) {
                        values_[it.key()] = v.get<float>();
                    } else if (section[0] == 's' && v.is_string()) {
                        values_[it.key()] = v.get<std::string>();
                    } else {
                        problem = std::string("the value of \"") + it.key() + "\" in \"" + section +
                                  "\" has the wrong type";
                        break;
                    }
                }
            }
        } catch (const Json::parse_error& e) {
            problem = e.what();
        }
    }
    if (problem.empty()) {
        return;
    }
    values_.clear();
    // Keep the unreadable file for the user: move it aside under a free name.
    std::filesystem::path aside = file_.string() + ".unreadable";
    for (int i = 1; std::filesystem::exists(aside, ec); ++i) {
        aside = file_.string() + ".unreadable." + std::to_string(i);
    }
    if (ops_->Rename(file_, aside)) {
        loadProblem_ = "settings file " + file_.string() + " could not be read (" + problem +
                       "); it was kept as " + aside.string() + " and the settings start empty";
    } else {
        blocked_ = true;
        loadProblem_ = "settings file " + file_.string() + " could not be read (" + problem +
                       ") nor moved aside (" + Errno() +
                       "); it is left as it is and no settings will be saved";
    }
    Log::Error(*loadProblem_);
}

bool SettingsStore::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

int SettingsStore::GetInt(std::string_view key, int defaultValue) const {
    auto it = values_.find(key);
    return it != values_.end() && std::holds_alternative<int>(it->second)
               ? std::get<int>(it->second)
               : defaultValue;
}

float SettingsStore::GetFloat(std::string_view key, float defaultValue) const {
    auto it = values_.find(key);
    return it != values_.end() && std::holds_alternative<float>(it->second)
               ? std::get<float>(it->second)
               : defaultValue;
}

std::string SettingsStore::GetString(std::string_view key, std::string_view defaultValue) const {
    auto it = values_.find(key);
    return it != values_.end() && std::holds_alternative<std::string>(it->second)
               ? std::get<std::string>(it->second)
               : std::string(defaultValue);
}

void SettingsStore::SetInt(std::string_view key, int value) {
    values_[std::string(key)] = value;
    dirty_ = true;
}

void SettingsStore::SetFloat(std::string_view key, float value) {
    values_[std::string(key)] = value;
    dirty_ = true;
}

void SettingsStore::SetString(std::string_view key, std::string_view value) {
    values_[std::string(key)] = std::string(value);
    dirty_ = true;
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
    Json j = {{"ints", Json::object()}, {"floats", Json::object()}, {"strings", Json::object()}};
    for (const auto& [key, value] : values_) {
        if (std::holds_alternative<int>(value)) {
            j["ints"][key] = std::get<int>(value);
        } else if (std::holds_alternative<float>(value)) {
            j["floats"][key] = std::get<float>(value);
        } else {
            j["strings"][key] = std::get<std::string>(value);
        }
    }
    return j.dump(2) + "\n";
}

bool SettingsStore::FlushIfDirty() {
    if (!dirty_ || file_.empty()) {
        return true;
    }
    if (blocked_) {
        Log::Error("Settings not saved: " + loadProblem_.value_or(file_.string()));
        return false;
    }
    const std::filesystem::path temp = TempPath(file_);
    if (!ops_->WriteFile(temp, Serialize())) {
        Log::Error("Settings not saved: cannot write " + temp.string() + " (" + Errno() + ")");
        return false;
    }
    if (!ops_->Rename(temp, file_)) {
        Log::Error("Settings not saved: cannot replace " + file_.string() + " (" + Errno() + ")");
        return false;
    }
    // The rename is what makes the new file current; syncing the folder makes it last.
    ops_->SyncDirectory(file_.parent_path());
    dirty_ = false;
    return true;
}

} // namespace Engine
