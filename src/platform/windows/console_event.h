// The handler ZEP.EXE installs for the console's control events (Ctrl-C
// outside a question, Ctrl-Break, closing the window).
#pragma once

#include <windows.h>

namespace zep {

// Puts back what the run changed (the erased progress line, the input mode
// of a question) and removes the file a RemoveOnSignal names, then lets the
// event end the process (FALSE). Declared for the tests, which call it
// where wine cannot deliver the event.
BOOL WINAPI on_console_event(DWORD event);

}  // namespace zep
