#include "engine/host/ForkedJobs.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string_view>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#define RUNNER_FORKED_JOBS 1
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace Engine {

#ifdef RUNNER_FORKED_JOBS

namespace {

// What a child writes, frame after frame: the job's number, the kind, the size, the bytes.
enum class Frame : std::uint8_t { Answer, AnswerAndStop, Failed, End };

// The threads of this process, or 0 when that cannot be told.
size_t ThreadCount() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("Threads:")) {
            return static_cast<size_t>(std::strtoul(line.c_str() + 8, nullptr, 10));
        }
    }
    return 0;
}

size_t Processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) {
        return 1;
    }
    return static_cast<size_t>(std::max(CPU_COUNT(&set), 1));
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool WriteFrame(int fd, std::uint64_t job, Frame kind, std::string_view bytes) {
    std::string frame(sizeof(std::uint64_t) * 2 + 1, '\0');
    const std::uint64_t size = bytes.size();
    std::memcpy(frame.data(), &job, sizeof job);
    frame[sizeof job] = static_cast<char>(kind);
    std::memcpy(frame.data() + sizeof job + 1, &size, sizeof size);
    frame.append(bytes);
    return WriteAll(fd, frame);
}

// The child's whole life: its jobs in turn, each answer written as soon as it is known, so
// that one that dies later keeps what it answered.
[[noreturn]] void RunChild(ForkedJobs& jobs, size_t first, size_t step, size_t count, int fd) {
    try {
        jobs.Begin();
        std::string answer;
        for (size_t job = first; job < count; job += step) {
            answer.clear();
            const bool stop = jobs.Run(job, answer);
            if (!WriteFrame(fd, job, stop ? Frame::AnswerAndStop : Frame::Answer, answer)) {
                _exit(1);
            }
            if (stop) {
                break;
            }
        }
        _exit(WriteFrame(fd, 0, Frame::End, {}) ? 0 : 1);
    } catch (const std::exception& e) {
        WriteFrame(fd, 0, Frame::Failed, e.what());
    } catch (...) {
        WriteFrame(fd, 0, Frame::Failed, "an exception that is not a std::exception");
    }
    // Neither the destructors nor the exit handlers of the parent's objects run here: they
    // are the parent's to run.
    _exit(1);
}

std::string ReadToEnd(int fd) {
    std::string bytes;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return bytes;
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
}

std::string HowItEnded(pid_t pid) {
    int status = 0;
    pid_t waited = -1;
    do {
        waited = waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited != pid) {
        return "its process ended before answering";
    }
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        return "its process was ended by signal " + std::to_string(signal) + " (" +
               strsignal(signal) + ")";
    }
    if (WIFEXITED(status)) {
        return "its process ended with status " + std::to_string(WEXITSTATUS(status)) +
               " before answering";
    }
    return "its process ended before answering";
}

// Reads the answers a child wrote to the jobs first, first + step, ... into `out`; those it
// did not answer are Lost with `ended` (how the child ended) unless it said to stop first.
void TakeAnswers(std::string_view bytes, size_t first, size_t step, size_t count,
                 const std::string& ended, std::vector<ForkedAnswer>& out) {
    constexpr size_t kHead = sizeof(std::uint64_t) * 2 + 1;
    size_t next = first;
    std::string problem = ended;
    bool stopped = false;
    while (bytes.size() >= kHead) {
        std::uint64_t job = 0, size = 0;
        std::memcpy(&job, bytes.data(), sizeof job);
        const auto kind = static_cast<Frame>(bytes[sizeof job]);
        std::memcpy(&size, bytes.data() + sizeof job + 1, sizeof size);
        if (size > bytes.size() - kHead) {
            break; // cut short
        }
        const std::string_view body = bytes.substr(kHead, size);
        bytes.remove_prefix(kHead + size);
        if (kind == Frame::End) {
            problem = "its process answered no more";
            break;
        }
        if (kind == Frame::Failed) {
            problem = "its process stopped on an error: " + std::string(body);
            break;
        }
        if ((kind != Frame::Answer && kind != Frame::AnswerAndStop) || job != next) {
            problem = "its process answered out of turn";
            break;
        }
        out[next].status = ForkedAnswer::Status::Answered;
        out[next].answer = std::string(body);
        next += step;
        if (kind == Frame::AnswerAndStop) {
            stopped = true;
            break;
        }
    }
    for (; next < count; next += step) {
        out[next].status = stopped ? ForkedAnswer::Status::Skipped : ForkedAnswer::Status::Lost;
        out[next].problem = stopped ? std::string() : problem;
    }
}

} // namespace

size_t ForkableProcesses() {
    return ThreadCount() == 1 ? Processors() : 0;
}

std::vector<ForkedAnswer> RunForked(ForkedJobs& jobs, size_t count, size_t processes) {
    std::vector<ForkedAnswer> out(count);
    processes = std::min(processes, count);
    // A child of a threaded process could inherit a lock held by another thread; the
    // caller asks ForkableProcesses first, and nothing is forked if it did not.
    assert(processes == 0 || ThreadCount() == 1);
    if (processes == 0 || ThreadCount() != 1) {
        return out; // every job NotStarted
    }
    struct Child {
        pid_t pid = -1;
        int fd = -1;
    };
    std::vector<Child> children(processes);
    for (size_t c = 0; c < processes; ++c) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) {
            break;
        }
        const pid_t pid = fork();
        if (pid == 0) {
            close(ends[0]);
            // The read ends of the earlier children's pipes are not this child's business.
            for (size_t earlier = 0; earlier < c; ++earlier) {
                close(children[earlier].fd);
            }
            RunChild(jobs, c, processes, count, ends[1]);
        }
        close(ends[1]);
        if (pid < 0) {
            close(ends[0]);
            break;
        }
        children[c] = {pid, ends[0]};
    }
    for (size_t c = 0; c < processes; ++c) {
        if (children[c].pid < 0) {
            continue; // its jobs stay NotStarted
        }
        // Read whole before the wait: a child blocks on a full pipe until it is read.
        const std::string bytes = ReadToEnd(children[c].fd);
        close(children[c].fd);
        TakeAnswers(bytes, c, processes, count, HowItEnded(children[c].pid), out);
    }
    return out;
}

#else

size_t ForkableProcesses() {
    return 0;
}

std::vector<ForkedAnswer> RunForked(ForkedJobs&, size_t count, size_t) {
    return std::vector<ForkedAnswer>(count);
}

#endif

} // namespace Engine
