// Ctrl-C on the command line: the first press asks the run to stop, the second ends at once.
#pragma once

namespace vestrel {

// The exit status of a run ended by Ctrl-C.
inline constexpr int kInterruptedExit = 130;

// Installs the handler for SIGINT.
void InstallInterruptHandler();

// Whether Ctrl-C was pressed since the program started.
bool Interrupted();

} // namespace vestrel
