#include "app/StopSignals.h"

#include <utility>

namespace Runner {

namespace {

volatile std::sig_atomic_t received = 0;

extern "C" void OnStopSignal(int signal) {
    received = signal;
}

} // namespace

StopSignals::StopSignals() {
    received = 0;
    struct sigaction action {};
    action.sa_handler = &OnStopSignal;
    sigemptyset(&action.sa_mask);
    // Once caught, the next one takes the default way; the loop is stopping by then.
    action.sa_flags = SA_RESETHAND;
    for (const auto& [signal, previous] :
         {std::pair{SIGINT, &previousInterrupt_}, std::pair{SIGTERM, &previousTerminate_}}) {
        sigaction(signal, nullptr, previous);
        // A signal the caller ignores (a shell's background job, nohup) stays ignored.
        if (previous->sa_handler != SIG_IGN) {
            sigaction(signal, &action, nullptr);
        }
    }
}

StopSignals::~StopSignals() {
    sigaction(SIGINT, &previousInterrupt_, nullptr);
    sigaction(SIGTERM, &previousTerminate_, nullptr);
}

const volatile std::sig_atomic_t& StopSignals::Received() {
    return received;
}

} // namespace Runner
