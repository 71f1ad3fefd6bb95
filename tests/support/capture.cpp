/*
 * Backs each capture with a temporary file whose descriptor can take the place of a standard
 * stream. Code under test writes to it and text() reads everything back without disturbing the
 * write position, or hold() fills it for reading as input. The file vanishes with its descriptor,
 * and a setup failure ends the process.
 */
#include "support/capture.h"

#include <cstdio>
#include <cstdlib>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>

#include <atomic>
#else
#include <unistd.h>
#endif

namespace zep::test {

namespace {

// Prints the reason from errno, so it must directly follow the call that failed.
[[noreturn]] void give_up(const char* what) {
    std::perror(what);
    std::abort();
}

}  // namespace

#if defined(_WIN32)

// Named by process and count: wine's temporary names collide between
// processes. _O_TEMPORARY removes the file when its descriptor closes.
Capture::Capture() {
    static std::atomic<unsigned> count{0};
    const char* base = std::getenv("TEMP");
    const std::string name = std::string(base != nullptr ? base : ".") + "\\zep-capture-" +
                             std::to_string(::_getpid()) + "-" + std::to_string(++count);
    // _O_EXCL refuses a name already in use, and _O_BINARY keeps line ends from being translated.
    fd_ = ::_open(name.c_str(), _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_TEMPORARY,
                  _S_IREAD | _S_IWRITE);
    if (fd_ < 0) {
        give_up("_open");
    }
}

Capture::~Capture() {
    ::_close(fd_);
}

std::string Capture::text() const {
    // Reading moves the offset that writers share, so it is noted here and put back afterwards.
    const long long end = ::_lseeki64(fd_, 0, SEEK_CUR);
    std::string all;
    char buf[65536];
    ::_lseeki64(fd_, 0, SEEK_SET);
    for (;;) {
        const int n = ::_read(fd_, buf, sizeof buf);
        if (n <= 0) {
            break;
        }
        all.append(buf, static_cast<std::size_t>(n));
    }
    ::_lseeki64(fd_, end, SEEK_SET);
    return all;
}

void Capture::hold(const std::string& text) {
    // A short write counts as a failure. The rewind matters because a reader would otherwise start
    // at the end and see no input.
    if (::_write(fd_, text.data(), static_cast<unsigned>(text.size())) !=
            static_cast<int>(text.size()) ||
        ::_lseeki64(fd_, 0, SEEK_SET) != 0) {
        give_up("_write");
    }
}

#else

Capture::Capture() {
    const char* base = std::getenv("TMPDIR");
    std::string name = std::string(base != nullptr ? base : "/tmp") + "/zep-capture-XXXXXX";
    // mkstemp writes the chosen name over the X's, and the unlink below needs that name.
    fd_ = ::mkstemp(name.data());
    if (fd_ < 0) {
        give_up("mkstemp");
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
        // pread takes its own offset and leaves the shared one where the next write expects it.
        const ssize_t n = ::pread(fd_, buf, sizeof buf, at);
        if (n <= 0) {
            break;
        }
        all.append(buf, static_cast<std::size_t>(n));
        at += n;
    }
    return all;
}

void Capture::hold(const std::string& text) {
    if (::write(fd_, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
        ::lseek(fd_, 0, SEEK_SET) != 0) {
        give_up("write");
    }
}

#endif

}  // namespace zep::test
