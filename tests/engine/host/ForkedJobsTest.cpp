#include "engine/host/ForkedJobs.h"

#include <condition_variable>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using Status = Engine::ForkedAnswer::Status;

// Each job answers with its number and the process that ran it; `act` may stop, die or
// throw instead.
class Jobs final : public Engine::ForkedJobs {
public:
    explicit Jobs(std::function<bool(size_t)> act = {}) : act_(std::move(act)) {}
    void Begin() override { begun_ = true; }
    bool Run(size_t job, std::string& answer) override {
        answer = std::to_string(job) + " " + std::to_string(getpid()) + (begun_ ? "" : " !");
        return act_ ? act_(job) : false;
    }

private:
    std::function<bool(size_t)> act_;
    bool begun_ = false;
};

size_t Job(const Engine::ForkedAnswer& a) {
    return std::stoul(a.answer);
}

std::string Pid(const Engine::ForkedAnswer& a) {
    return a.answer.substr(a.answer.find(' ') + 1);
}

// Each job's answer comes back under its own number, from a child (begun before its first
// job), the jobs shared among at most the processes asked for.
TEST(ForkedJobs, EveryJobIsAnsweredByAChildUnderItsNumber) {
    if (Engine::ForkableProcesses() == 0) {
        GTEST_SKIP() << "this process cannot fork its jobs";
    }
    const struct {
        size_t count, processes, children;
    } cases[] = {{7, 3, 3}, {2, 8, 2}, {1, 1, 1}, {5, 5, 5}};
    for (const auto& c : cases) {
        Jobs jobs;
        const auto answers = Engine::RunForked(jobs, c.count, c.processes);
        ASSERT_EQ(answers.size(), c.count);
        std::set<std::string> pids;
        for (size_t i = 0; i < c.count; ++i) {
            ASSERT_EQ(answers[i].status, Status::Answered) << answers[i].problem;
            EXPECT_EQ(Job(answers[i]), i);
            EXPECT_EQ(answers[i].answer.find('!'), std::string::npos) << "run before Begin";
            pids.insert(Pid(answers[i]));
            // Shared in turn: job i in child i % processes.
            EXPECT_EQ(Pid(answers[i]), Pid(answers[i % c.processes]));
        }
        EXPECT_EQ(pids.size(), c.children) << c.count << " jobs in " << c.processes;
        EXPECT_EQ(pids.count(std::to_string(getpid())), 0u);
    }
}

// A job that says stop ends its child's share there (the rest skipped, not lost); a child
// that dies or throws loses every job it had not answered, with how it ended, and the other
// children's answers stand.
TEST(ForkedJobs, AStoppedChildSkipsItsRestAndADeadOneLosesIt) {
    if (Engine::ForkableProcesses() == 0) {
        GTEST_SKIP() << "this process cannot fork its jobs";
    }
    const struct {
        const char* name;
        std::function<bool(size_t)> act; // job 2, in child 0 of 2, does it
        Status after;                    // jobs 2 + 2k once job 2 is done
        const char* problem;
    } cases[] = {
        {"stops", [](size_t job) { return job == 2; }, Status::Skipped, ""},
        {"is killed",
         [](size_t job) {
             if (job == 2) {
                 raise(SIGKILL);
             }
             return false;
         },
         Status::Lost, "its process was ended by signal 9"},
        {"exits",
         [](size_t job) {
             if (job == 2) {
                 _exit(3);
             }
             return false;
         },
         Status::Lost, "its process ended with status 3 before answering"},
        {"throws",
         [](size_t job) {
             if (job == 2) {
                 throw std::runtime_error("out of paper");
             }
             return false;
         },
         Status::Lost, "its process stopped on an error: out of paper"},
    };
    for (const auto& c : cases) {
        Jobs jobs(c.act);
        const auto answers = Engine::RunForked(jobs, 7, 2);
        ASSERT_EQ(answers.size(), 7u);
        for (size_t i = 0; i < answers.size(); ++i) {
            const bool lostOrSkipped = i % 2 == 0 && (i > 2 || (i == 2 && c.after == Status::Lost));
            SCOPED_TRACE(std::string(c.name) + ", job " + std::to_string(i));
            if (!lostOrSkipped) {
                EXPECT_EQ(answers[i].status, Status::Answered) << answers[i].problem;
                EXPECT_EQ(Job(answers[i]), i);
                continue;
            }
            EXPECT_EQ(answers[i].status, c.after);
            EXPECT_EQ(answers[i].problem.substr(0, std::string(c.problem).size()), c.problem)
                << answers[i].problem;
        }
    }
}

// Nothing is forked from a process with another thread (a child could inherit a lock that
// thread holds); once it is gone, jobs can be forked again.
TEST(ForkedJobs, AProcessWithAnotherThreadForksNothing) {
    const size_t alone = Engine::ForkableProcesses();
    if (alone == 0) {
        GTEST_SKIP() << "this process cannot fork its jobs";
    }
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    std::thread other([&] {
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return done; });
    });
    EXPECT_EQ(Engine::ForkableProcesses(), 0u);
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    cv.notify_one();
    other.join();
    EXPECT_EQ(Engine::ForkableProcesses(), alone);
}

} // namespace
