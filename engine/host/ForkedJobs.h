#pragma once

// Independent jobs run in child processes forked from this one, and each job's answer handed
// back by the job's number: work that would take the sum of its jobs' times in one process
// takes about the longest child's share. Only where there is fork (not the web build), and
// only from a process of one thread: a child of a threaded process may inherit a lock another
// thread held at the fork, and wait on it for ever.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace Engine {

// What the children do: Begin once in each child before its first job, then Run for each
// of its jobs in turn. Both run in the child only; what they change there is gone with it.
class ForkedJobs {
public:
    virtual ~ForkedJobs() = default;
    virtual void Begin() {}
    // Does job `job` and puts its answer in `answer`. True when this child is to run no more
    // of its jobs (a failure that makes them moot).
    virtual bool Run(size_t job, std::string& answer) = 0;
};

struct ForkedAnswer {
    enum class Status {
        Answered,   // `answer` is the job's
        Skipped,    // not run: an earlier job of its child said to stop
        Lost,       // its child ended before answering it: `problem` says how
        NotStarted, // no child could be made for it (or not from this process): run it here
    };
    Status status = Status::NotStarted;
    std::string answer;
    std::string problem; // for Lost: "its process was ended by signal 9 (Killed)"
};

// How many child processes jobs can be forked into here and now: the processors this
// process may run on, or 0 where there is no fork or the process has more than one thread.
size_t ForkableProcesses();

// Runs jobs 0 to count - 1 in at most `processes` children (job i in child i % processes,
// so each child's share holds scenes from all along the list), waits for every child, and
// gives each job's outcome by its number. A child that dies, is killed or answers in a form
// that cannot be read loses the jobs it had not answered, never passes them.
std::vector<ForkedAnswer> RunForked(ForkedJobs& jobs, size_t count, size_t processes);

} // namespace Engine
