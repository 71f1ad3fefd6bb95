// Chooses the operation the command line names and turns its result into
// the closing lines and the exit status.
#pragma once

#include "console/console.h"
#include "ops/ops.h"

namespace zep {

// Returns the exit status: 0 after success, -1 after any failure.
int ZEP_main(Arguments args, const Run& run);

}  // namespace zep
