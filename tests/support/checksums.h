// What a companion file must hold, made from the files themselves, and what
// sha256sum makes of one.
#pragma once

#include <string>
#include <vector>

#include "support/companion_lines.h"
#include "support/temp_dir.h"

namespace zep::test {

// The companion's lines for the chunk files `chunks` in `dir`, in that
// order, and the original `original` that their data parts make up.
std::string sum_lines(const TempDir& dir, const std::vector<std::string>& chunks,
                      const std::string& original);
// What `sha256sum -c NAME` prints in `dir` (its standard output).
std::string sha256sum_check(const std::string& dir, const std::string& name);

}  // namespace zep::test
