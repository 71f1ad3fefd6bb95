/*
 * Settles the standard descriptors and the file-size signal through plain system calls, and
 * returns any failure as false for the caller to act on.
 */
#include "platform/startup.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace zep {

bool prepare_process() {
    for (int fd = 0; fd <= 2; ++fd) {
        // Only EBADF means the number is not open; any other failure leaves the descriptor alone.
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) {
            continue;
        }
        // The lowest free number is this one, since those below are open.
        const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null != fd) {
            return false;
        }
    }
    return ::signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
}

bool point_at_null(int fd) {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) {
        return false;
    }
    const bool moved = ::dup2(null, fd) == fd;
    ::close(null);
    return moved;
}

std::string_view where_to_read_more() {
    return "More: man ZEP";
}

}  // namespace zep
