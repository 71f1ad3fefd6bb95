#include "support/capture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace zep::test {

Capture::Capture() {
    const char* base = std::getenv("TMPDIR");
    std::string name = std::string(base != nullptr ? base : "/tmp") + "/zep-capture-XXXXXX";
    fd_ = ::mkstemp(name.data());
    if (fd_ < 0) {
        std::perror("mkstemp");
        std::abort();
    }
    // Nothing to clean up afterwards: the file lives as long as its descriptor.
    ::unlink(name.c_str());
}

Capture::~Capture() {
    ::close(fd_);
}

std::string Capture::text() const {
    std::string all;
    char buf[65536];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd_, buf, sizeof buf, at);
        if (n <= 0) {
            break;
        }
        all.append(buf, static_cast<std::size_t>(n));
        at += n;
    }
    return all;
}

}  // namespace zep::test
