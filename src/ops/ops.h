// The operations the dispatcher runs. Each takes the whole argument vector,
// prints its own progress and error messages, closes everything it opened,
// and returns 0 for success or -1 for failure.
#pragma once

#include "console/console.h"

namespace zep {

// ZEP c FILE SIZE: cuts FILE into chunk files in the current directory.
int CUTME(char* const* argv, Console& con);
// ZEP p FILE: rebuilds FILE's original from its chunk files.
int PASTEME(char* const* argv, Console& con);
// ZEP t FILE: checks FILE's chunk set as the paste would read it, and writes
// nothing.
int TESTME(char* const* argv, Console& con);
// ZEP v CHUNK: shows the header of one chunk file.
int VIEW(char* const* argv, Console& con);

}  // namespace zep
