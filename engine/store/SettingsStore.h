#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace Engine {

// Low-level file operations, replaceable in tests to simulate a crash at any point of a
// write. On failure the real operations leave the reason in errno; the store reads it
// right after the call (a replacement that leaves errno at 0 reads as "unknown reason").
class FileOps {
public:
    virtual ~FileOps() = default;
    // Creates `path`, which must not exist yet (not even as a link), writes all of `bytes`
    // and syncs it to disk (unless `syncs` is off). On failure nothing of it is left.
    virtual bool WriteFile(const std::filesystem::path& path, std::string_view bytes);
    // Atomically replaces `to` (if any) with `from`.
    virtual bool Rename(const std::filesystem::path& from, const std::filesystem::path& to);
    // Syncs the folder's entries (so a rename in it survives a power cut). A file system
    // that cannot sync folders at all counts as success.
    virtual bool SyncDirectory(const std::filesystem::path& dir);
    // The clock that spaces out the reports of a write that keeps failing.
    virtual std::chrono::steady_clock::time_point Now();
    // Off for a file whose loss in a crash costs only work done again (a cache): the
    // writes are still whole or nothing to a reader, but wait for no disk.
    bool syncs = true;
};

// Integers, floats and strings by key, kept in one JSON file:
//   {"floats": {...}, "ints": {"LevelId": 2}, "strings": {...}}
// pretty-printed with sorted keys. A key has one type: setting it with another type
// replaces the old value; reading it with another type gives the default.
//
// Changes are written by FlushIfDirty, which the engine calls at the end of every frame
// and at quit (the game never flushes). The write is atomic: the whole file to a
// temporary "<name>.tmp.<pid>.<n>" made exclusively (no link followed; n moves on after a
// failed attempt), fsync, rename over the real file, fsync of the folder, so a crash at any
// point leaves the old or the new file. A flush allocates nothing once its buffer has grown.
// Leftover temporary files are removed on open. A write that keeps failing is logged when it
// starts, when its reason changes and every 30 s, and once when it works again.
//
// One program per data folder: the store holds an advisory lock on "<name>.lock" (which
// names the process) while it exists. A store that finds the lock taken reads the file
// but never writes it; HeldBy() then names the holder.
//
// A file that exists but cannot be read (unreadable, not JSON, wrong shape or value types)
// is renamed to "<name>.unreadable" (or ".unreadable.1", ...), reported in the log and by
// LoadProblem, and the store starts empty. If it cannot even be moved, the store never
// writes over it: every flush with changes fails and says why.
//
// Values that JSON cannot carry are refused with an error in the log and leave the store
// unchanged: keys and strings that are not valid UTF-8, floats that are not finite.
//
// An empty path keeps the settings in memory only (FlushIfDirty writes nothing).
class SettingsStore {
public:
    // Opens (and reads) the file; a missing file is an empty store. The folder is created
    // if missing.
    explicit SettingsStore(std::filesystem::path file, std::shared_ptr<FileOps> ops = nullptr);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    bool HasKey(std::string_view key) const;
    int GetInt(std::string_view key, int defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    // Setting the value (and type) a key already has changes nothing and writes nothing.
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // True when there are changes that have not reached the file yet.
    bool Dirty() const { return dirty_; }
    // Writes the changes, if any; with none it touches no file at all. False (and an error
    // in the log naming the file and the reason) when the write failed; the changes then
    // stay dirty and the next call tries again.
    bool FlushIfDirty();

    const std::filesystem::path& File() const { return file_; }
    // Set when the file existed but could not be read: what was wrong and where it went.
    const std::optional<std::string>& LoadProblem() const { return loadProblem_; }
    // Set when another program holds the data folder: its process id (0 when it is not
    // known). This store then never writes.
    const std::optional<long>& HeldBy() const { return heldBy_; }

private:
    using Value = std::variant<int, float, std::string>;
    void Load();
    void Lock();
    void Put(std::string_view key, Value value);
    // The file's text into `out`, whose memory is reused.
    void Serialize(std::string& out) const;
    bool Failed(const std::string& reason);

    std::filesystem::path file_;
    std::shared_ptr<FileOps> ops_;
    std::map<std::string, Value, std::less<>> values_;
    bool dirty_ = false;
    // Why this store never writes (the folder is another program's, or the unreadable file
    // could not be moved aside), or empty.
    std::string writeBlock_;
    std::optional<std::string> loadProblem_;
    std::optional<long> heldBy_;
    int lockFd_ = -1;
    unsigned long tempSequence_ = 0;
    // Kept between flushes, so that a flush allocates nothing: the temporary file's name,
    // the folder to sync and the file's text.
    std::filesystem::path temp_, folder_;
    std::string bytes_;
    int failures_ = 0; // failed flushes since the last one that worked
    std::string lastFailure_;
    std::chrono::steady_clock::time_point lastLogged_{};
};

} // namespace Engine
