#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace Engine {

// Low-level file operations, replaceable in tests to simulate a crash at any point of a
// write.
class FileOps {
public:
    virtual ~FileOps() = default;
    // Creates or truncates `path`, writes all of `bytes` and syncs it to disk.
    virtual bool WriteFile(const std::filesystem::path& path, std::string_view bytes);
    virtual bool Rename(const std::filesystem::path& from, const std::filesystem::path& to);
    virtual bool SyncDirectory(const std::filesystem::path& dir);
};

// Integers, floats and strings by key, kept in one JSON file. Changes are written
// atomically (temporary file, sync, rename, sync of the folder) by FlushIfDirty, which
// the engine calls at the end of every frame with changes and at quit. A file that cannot
// be read is moved aside and reported, never overwritten. An empty path keeps the
// settings in memory only.
class SettingsStore {
public:
    explicit SettingsStore(std::filesystem::path file, std::shared_ptr<FileOps> ops = nullptr);

    bool HasKey(std::string_view key) const;
    int GetInt(std::string_view key, int defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    void DeleteKey(std::string_view key);
    void DeleteAll();

    bool Dirty() const { return dirty_; }
    // Writes the changes, if any. False (and an error in the log) when the write failed;
    // the changes then stay dirty and the next call tries again.
    bool FlushIfDirty();

    const std::filesystem::path& File() const { return file_; }
    // Set when the file existed but could not be read: what was wrong and where it went.
    const std::optional<std::string>& LoadProblem() const { return loadProblem_; }

private:
    using Value = std::variant<int, float, std::string>;
    void Load();
    std::string Serialize() const;

    std::filesystem::path file_;
    std::shared_ptr<FileOps> ops_;
    std::map<std::string, Value, std::less<>> values_;
    bool dirty_ = false;
    bool blocked_ = false; // the unreadable file could not be moved aside: never write over it
    std::optional<std::string> loadProblem_;
};

} // namespace Engine
