/*
 * Turns log calls into entries and hands each one to the registered sinks whose minimum level it
 * reaches, in the order they were added. The sinks live in one process-wide list that writing,
 * forwarding and the level check all read. The console and file sinks format an entry as a line of
 * text, while the memory sink keeps it whole for searching.
 */
#include "engine/core/Log.h"

#include "engine/core/Component.h"
#include "engine/core/PrintableText.h"

#include <algorithm>

namespace Engine {

namespace {
// Built on first use, so static initialisers in other files can already log or add sinks.
std::vector<std::shared_ptr<LogSink>>& Sinks() {
    static std::vector<std::shared_ptr<LogSink>> sinks;
    return sinks;
}
} // namespace

std::string_view LogLevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Debug:
        return "debug";
    case LogLevel::Info:
        return "info";
    case LogLevel::Warning:
        return "warning";
    case LogLevel::Error:
        return "error";
    }
    return "info";
}

std::string FormatLogLine(const LogEntry& entry) {
    std::string line{LogLevelName(entry.level)};
    // Messages and names carry text from files: escaped, nothing in them can act on a
    // terminal or break the one-entry-a-line format.
    line += '\t';
    line += PrintableText(entry.message);
    if (!entry.context.empty()) {
        line += '\t';
        line += PrintableText(entry.context);
    }
    return line;
}

// Matches the whole message, not a part of it.
bool MemorySink::Contains(std::string_view message) const {
    return IndexOf(message) >= 0;
}

int MemorySink::IndexOf(std::string_view message, int from) const {
    // A negative `from` starts at 0, and one past the end finds nothing.
    for (int i = std::max(from, 0); i < static_cast<int>(entries.size()); ++i) {
        if (entries[static_cast<size_t>(i)].message == message) {
            return i;
        }
    }
    return -1;
}

std::vector<std::string> MemorySink::Messages() const {
    std::vector<std::string> out;
    out.reserve(entries.size());
    for (const auto& e : entries) {
        out.push_back(e.message);
    }
    return out;
}

void ConsoleSink::Write(const LogEntry& entry) {
    const std::string line = FormatLogLine(entry);
    std::fprintf(stderr, "%s\n", line.c_str());
}

// Mode "w" empties an existing file. A failed open leaves null, and Write then drops its entries.
FileSink::FileSink(const std::filesystem::path& path) : file_(std::fopen(path.c_str(), "w")) {}

FileSink::~FileSink() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

void FileSink::Write(const LogEntry& entry) {
    if (file_ == nullptr) {
        return;
    }
    const std::string line = FormatLogLine(entry);
    std::fprintf(file_, "%s\n", line.c_str());
    std::fflush(file_);
}

namespace Log {

bool Wants(LogLevel level) {
    for (const auto& sink : Sinks()) {
        if (level >= sink->minLevel) {
            return true;
        }
    }
    return false;
}

void Write(LogLevel level, std::string_view message, const Object* context) {
    if (!Wants(level)) {
        return;
    }
    auto& sinks = Sinks();
    // A component is known by its object's name.
    if (auto* component = dynamic_cast<const Component*>(context)) {
        context = &component->GetSceneObject();
    }
    LogEntry entry{level, std::string(message), context ? context->Name() : std::string()};
    for (const auto& sink : sinks) {
        // Wants passed for at least one sink, not for all: with sinks at Info and Error, a Warning
        // reaches only the first.
        if (level >= sink->minLevel) {
            sink->Write(entry);
        }
    }
}

void Forward(const LogEntry& entry) {
    for (const auto& sink : Sinks()) {
        if (entry.level >= sink->minLevel) {
            sink->Write(entry);
        }
    }
}

void AddSink(std::shared_ptr<LogSink> sink) {
    // Duplicates are kept: a sink added twice gets each entry twice, until RemoveSink drops both.
    Sinks().push_back(std::move(sink));
}

void RemoveSink(const std::shared_ptr<LogSink>& sink) {
    auto& sinks = Sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
}

void ClearSinks() {
    Sinks().clear();
}

} // namespace Log
} // namespace Engine
