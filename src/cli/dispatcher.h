// Chooses the operation the command line names and turns its result into
// the closing lines and the exit status.
#pragma once

#include "cli/console.h"

namespace zep {

// Returns the exit status: 0 after success, -1 after any failure.
int ZEP_main(int argc, char* const* argv, Console& con);

// Prints the warranty disclaimer; it cannot fail.
void DISCLAIMER(Console& con);

}  // namespace zep
