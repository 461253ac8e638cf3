// Ctrl-C and SIGTERM on the command line: the first one asks the run to stop (what is done is
// still written), a second one ends at once.
#pragma once

namespace vestrel {

// The exit status of a run ended by Ctrl-C (SIGINT).
inline constexpr int kInterruptedExit = 130;
// The exit status of a run ended by SIGTERM (`timeout`, a service manager).
inline constexpr int kTerminatedExit = 143;

// Installs the handler for SIGINT and SIGTERM.
void InstallInterruptHandler();

// Whether Ctrl-C was pressed, or SIGTERM came, since the program started.
bool Interrupted();

// The exit status for a run that was interrupted: 143 after SIGTERM, 130 after Ctrl-C.
int InterruptedExit();

} // namespace vestrel
