// Chooses the operation the command line names and turns its result into
// the closing lines and the exit status.
#pragma once

#include "console/console.h"

namespace zep {

// Returns the exit status: 0 after success, -1 after any failure.
int ZEP_main(int argc, char* const* argv, Console& con);

}  // namespace zep
