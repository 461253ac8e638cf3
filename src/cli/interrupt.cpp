#include "cli/interrupt.h"

#include <csignal>
#include <unistd.h>

namespace vestrel {
namespace {

volatile std::sig_atomic_t presses = 0;
volatile std::sig_atomic_t terminated = 0;

extern "C" void OnInterrupt(int signal) {
    presses = presses + 1;
    if (signal == SIGTERM) {
        terminated = 1;
    }
    if (presses >= 2) {
        // Only async-signal-safe calls here: no flushing, no destructors.
        _exit(terminated != 0 ? kTerminatedExit : kInterruptedExit);
    }
}

} // namespace

void InstallInterruptHandler() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a wait in progress returns at once and the run hears the signal sooner.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool Interrupted() {
    return presses > 0;
}

int InterruptedExit() {
    return terminated != 0 ? kTerminatedExit : kInterruptedExit;
}

} // namespace vestrel
