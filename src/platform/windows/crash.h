// A crash in ZEP.EXE skips the control handler and the exit handlers that
// put the console back; an unhandled-exception filter does it instead.
#pragma once

#include <windows.h>

namespace zep {

// The output's mode as it was before the program turned on escape
// sequences, for the filter to put back.
void remember_output_mode(HANDLE output, DWORD mode);
// Installs the filter: it puts back the input mode of a question that
// waits and the output's mode, then lets the crash take its course.
void install_crash_restore();
// For the tests: called by the filter after it has put everything back.
void set_crash_hook(void (*hook)());

}  // namespace zep
