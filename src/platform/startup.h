// What the process must settle before it does anything else.
#pragma once

#include <string_view>

namespace zep {

// Puts the null device on each of standard input, output and error that is
// not open, so that no file the program opens later can take a standard
// stream's number: a chunk read as keys, or progress written into a chunk.
// Also lets a file-size limit show as a failed write instead of killing
// the program half-way through a chunk. False when that cannot be done.
bool prepare_process();

// Points the output descriptor `fd` at the null device, so that nothing
// more the program writes there reaches the file it was. False when that
// cannot be done.
bool point_at_null(int fd);

// Where this system's users read more than --help says.
std::string_view where_to_read_more();

}  // namespace zep
