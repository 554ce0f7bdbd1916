#include "engine/store/SettingsStore.h"

#include "engine/core/Log.h"
#include "engine/core/PrintableText.h"
#include "engine/scene/ContentError.h"
#include "engine/scene/JsonReader.h"
#include "engine/scene/RegularFile.h"
#include "engine/store/Persist.h"
#include "engine/store/SettingsFiles.h"
#include "engine/store/SettingsText.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fmt/format.h>
#include <unistd.h>

namespace Engine {

using SettingsFiles::Reason;
using SettingsFiles::TempPath;
using SettingsFiles::TempPrefix;
using SettingsText::Quoted;
using SettingsText::SameValue;
using SettingsText::ValueMap;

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
        problem = SettingsText::Parse(read.text, values);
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
    SettingsText::Write(values_, out);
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
    PersistWrites();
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
