#pragma once

#include <csignal>

namespace Runner {

// Ctrl-C (SIGINT) and SIGTERM, while the object lives, end a run (headless or in a window)
// after the frame that is running, so it ends as a finished run does: the save and its
// files flushed, its temporary data folder removed. The first of them is caught; a second
// one ends the process at once, for a run that does not stop.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The signal caught, 0 while none has come. Set from the handler, read by the frame loop.
    static const volatile std::sig_atomic_t& Received();
    // The exit status that says the process was stopped by the signal: 128 + its number
    // (130 for SIGINT, 143 for SIGTERM), as the shell reports it.
    static int ExitCode(int signal) { return 128 + signal; }
    // "SIGINT" or "SIGTERM", for the message that says why the program stopped.
    static const char* Name(int signal) { return signal == SIGINT ? "SIGINT" : "SIGTERM"; }

private:
    struct sigaction previousInterrupt_ {};
    struct sigaction previousTerminate_ {};
};

} // namespace Runner
