/*
 * Appends analytics records to a file, one JSON line each, and repeats them in the log. The file
 * is opened by the first Send, which also counts the lines already there so that numbering can go
 * on. A failed opening is remembered and not tried again, while logging continues. The sequence
 * number moves on only after a record has been written and flushed.
 */
#include "engine/plugins/AnalyticsOutbox.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"

#include "engine/scene/RegularFile.h"
#include "engine/store/Persist.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace Engine {

AnalyticsOutbox::AnalyticsOutbox(std::string service, std::filesystem::path file)
    : service_(std::move(service)), file_(std::move(file)) {}

AnalyticsOutbox::~AnalyticsOutbox() {
    // Null when nothing was sent or the file could not be opened.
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
    // Sets `failed_`, so later calls return early and the error is reported once.
    auto refuse = [&](const std::string& reason) {
        failed_ = true;
        Log::Error(fmt::format("{}: cannot write the outbox {}: {}; the game plays on without it",
                               service_, file_.string(), reason));
        return false;
    };
    std::error_code ec;
    // The error code is not looked at here: if the folder is still missing, the open below fails
    // and gives the reason.
    std::filesystem::create_directories(file_.parent_path(), ec);
    // Never through a link (its lines would land in whatever it names), and never blocking
    // on a FIFO or a device planted in its place: those are refused once they are open.
    const int fd =
        ::open(file_.c_str(),
               O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        // `errno` is saved first because later calls may overwrite it.
        const int err = errno;
        return refuse(err == ELOOP ? "it is a symbolic link, and an outbox is never written "
                                     "through one"
                                   : std::strerror(err));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse(NotRegular(st.st_mode));
    }
    // Earlier runs' lines stay; numbering goes on after them. A last line cut short by a
    // killed program is closed off, so the next record starts a line of its own.
    char last = '\n';
    char buffer[16384];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        // A read interrupted by a signal is repeated from the same offset.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            return refuse(std::strerror(err));
        }
        if (n == 0) {
            break;
        }
        // With two full lines and a cut third one, the two line breaks take the number from 1 to
        // 3; closing the cut line below makes it 4, the line the next record lands on.
        nextSequence_ += std::count(buffer, buffer + n, '\n');
        last = buffer[n - 1];
        at += n;
    }
    // On success the stream owns the descriptor and `fclose` closes both; on failure it must still
    // be closed by hand.
    out_ = ::fdopen(fd, "a");
    if (out_ == nullptr) {
        const int err = errno;
        ::close(fd);
        return refuse(std::strerror(err));
    }
    if (last != '\n') {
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
    // Logged before the file is tried, so a record reaches the log even with no outbox.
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
    // `dump` without an indent stays on one line and escapes line breaks inside strings, which
    // keeps sequence numbers equal to line numbers.
    const std::string bytes = line.dump() + "\n";
    if (std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size() ||
        std::fflush(out_) != 0) {
        Log::Error(fmt::format("{}: cannot write the outbox {}: {}", service_, file_.string(),
                               std::strerror(errno)));
        return;
    }
    ++nextSequence_;
    PersistWrites();
}

} // namespace Engine
