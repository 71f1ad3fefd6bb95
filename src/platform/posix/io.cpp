/*
 * Thin loops over the system's read and write that hide EINTR from the caller and hand back other
 * failures as values.
 */
#include "platform/io.h"

#include <unistd.h>

#include <cerrno>

namespace zep {

int write_all(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return errno;
        }
        // No progress and no errno to report; going round again could loop forever.
        if (n == 0) {
            return EIO;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

int read_byte(int fd) {
    // Unsigned, so that byte 0xFF comes back as 255, not as -1.
    unsigned char byte;
    for (;;) {
        const ssize_t n = ::read(fd, &byte, 1);
        if (n == 1) {
            return byte;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return -1;
    }
}

}  // namespace zep
