// Reads and writes on descriptors, as the streams, the questions and the
// files need them: a write that always finishes, a read that never reads
// ahead.
#pragma once

#include <cstddef>

namespace zep {

// Writes all of `size` bytes, retrying interrupted and partial writes.
// Returns 0, or the error that stopped it.
int write_all(int fd, const void* data, std::size_t size);

// One byte from `fd`, never read ahead: what follows an answer belongs to
// the next question. -1 at the end of the input or on an error.
int read_byte(int fd);

}  // namespace zep
