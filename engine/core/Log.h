#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class Object;

enum class LogLevel { Debug, Info, Warning, Error };

std::string_view LogLevelName(LogLevel level);

struct LogEntry {
    LogLevel level = LogLevel::Info;
    std::string message;
    std::string context; // name of the context object, empty when there is none
};

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(const LogEntry& entry) = 0;
    LogLevel minLevel = LogLevel::Info;
};

// Keeps every entry; tests read them back.
class MemorySink final : public LogSink {
public:
    MemorySink() { minLevel = LogLevel::Debug; }
    void Write(const LogEntry& entry) override { entries.push_back(entry); }
    bool Contains(std::string_view message) const;
    // Index of the first entry with this message at or after `from`, or -1.
    int IndexOf(std::string_view message, int from = 0) const;
    std::vector<std::string> Messages() const;
    std::vector<LogEntry> entries;
};

// "level<TAB>message[<TAB>context]" per line on standard error.
class ConsoleSink final : public LogSink {
public:
    void Write(const LogEntry& entry) override;
};

// The same line format, to a file, flushed per entry so a crash loses nothing.
class FileSink final : public LogSink {
public:
    explicit FileSink(const std::filesystem::path& path);
    ~FileSink() override;
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;
    bool IsOpen() const { return file_ != nullptr; }
    void Write(const LogEntry& entry) override;

private:
    std::FILE* file_ = nullptr;
};

std::string FormatLogLine(const LogEntry& entry);

namespace Log {
// Whether some sink takes messages of `level`: a message that is built for the log alone
// (formatted, with numbers) is worth building only then.
bool Wants(LogLevel level);
void Write(LogLevel level, std::string_view message, const Object* context = nullptr);
inline void Debug(std::string_view m, const Object* c = nullptr) {
    Write(LogLevel::Debug, m, c);
}
inline void Info(std::string_view m, const Object* c = nullptr) {
    Write(LogLevel::Info, m, c);
}
inline void Warning(std::string_view m, const Object* c = nullptr) {
    Write(LogLevel::Warning, m, c);
}
inline void Error(std::string_view m, const Object* c = nullptr) {
    Write(LogLevel::Error, m, c);
}

// An entry made elsewhere (another process's), to every sink that takes its level.
void Forward(const LogEntry& entry);

void AddSink(std::shared_ptr<LogSink> sink);
void RemoveSink(const std::shared_ptr<LogSink>& sink);
void ClearSinks();
} // namespace Log

} // namespace Engine
