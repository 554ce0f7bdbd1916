#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// What an analytics SDK stand-in sends: one record of its outbox.
struct AnalyticsRecord {
    std::string kind; // "app_event", "design" or "progression"
    std::string name; // the event's name; for a progression its status
    std::optional<float> value;
    std::vector<std::string> progression;
};

// The file an analytics SDK stand-in sends to: one JSON object per line, appended and
// flushed per record, so a killed program loses nothing it sent. A line carries a sequence
// number (the line's number in the file, so numbers stay unique over runs), the kind, name,
// value (null when there is none), the progression strings and the game time. Every record
// also goes to the log as "<service>: <kind> <name> [value v] [strings]".
class AnalyticsOutbox {
public:
    // `file` empty: nothing is written to disk (a runtime without a data folder).
    AnalyticsOutbox(std::string service, std::filesystem::path file);
    ~AnalyticsOutbox();
    AnalyticsOutbox(const AnalyticsOutbox&) = delete;
    AnalyticsOutbox& operator=(const AnalyticsOutbox&) = delete;

    void Send(const AnalyticsRecord& record);
    const std::filesystem::path& File() const { return file_; }

private:
    bool Open();

    std::string service_;
    std::filesystem::path file_;
    std::FILE* out_ = nullptr;
    long long nextSequence_ = 1;
    bool failed_ = false; // reported once; the records still reach the log
};

} // namespace Engine
