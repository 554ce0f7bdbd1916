#include "engine/plugins/AnalyticsOutbox.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"

#include <cerrno>
#include <cstring>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <system_error>

namespace Engine {

AnalyticsOutbox::AnalyticsOutbox(std::string service, std::filesystem::path file)
    : service_(std::move(service)), file_(std::move(file)) {}

AnalyticsOutbox::~AnalyticsOutbox() {
    if (out_ != nullptr) {
        std::fclose(out_);
    }
}

bool AnalyticsOutbox::Open() {
    if (out_ != nullptr) {
        return true;
    }
    if (failed_ || file_.empty()) {
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    // Earlier runs' lines stay; numbering goes on after them. A last line cut short by a
    // killed program is closed off, so the next record starts a line of its own.
    bool endsInNewline = true;
    if (std::FILE* in = std::fopen(file_.c_str(), "rb")) {
        int c = 0;
        int last = '\n';
        while ((c = std::fgetc(in)) != EOF) {
            nextSequence_ += c == '\n' ? 1 : 0;
            last = c;
        }
        endsInNewline = last == '\n';
        std::fclose(in);
    }
    out_ = std::fopen(file_.c_str(), "ab");
    if (out_ == nullptr) {
        failed_ = true;
        Log::Error(fmt::format("{}: cannot write the outbox {}: {}", service_, file_.string(),
                               std::strerror(errno)));
        return false;
    }
    if (!endsInNewline) {
        std::fputc('\n', out_);
        ++nextSequence_;
    }
    return true;
}

void AnalyticsOutbox::Send(const AnalyticsRecord& record) {
    std::string text = fmt::format("{}: {} {}", service_, record.kind, record.name);
    if (record.value) {
        text += fmt::format(" value {}", *record.value);
    }
    for (const std::string& s : record.progression) {
        text += " " + s;
    }
    Log::Info(text);
    if (!Open()) {
        return;
    }
    nlohmann::ordered_json line = {
        {"seq", nextSequence_},
        {"kind", record.kind},
        {"name", record.name},
        {"value",
         record.value ? nlohmann::ordered_json(*record.value) : nlohmann::ordered_json(nullptr)},
        {"progression", record.progression},
        {"time", Time::GameTime()},
    };
    const std::string bytes = line.dump() + "\n";
    if (std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size() ||
        std::fflush(out_) != 0) {
        Log::Error(fmt::format("{}: cannot write the outbox {}: {}", service_, file_.string(),
                               std::strerror(errno)));
        return;
    }
    ++nextSequence_;
}

} // namespace Engine
