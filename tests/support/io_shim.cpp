// Preloaded into ZEP by the tests, to make the system behave as a slow or
// faulty one would. ZEP itself reads none of these variables.
// - ZEP_TEST_FAIL_CLOSE=NAME: the close of the file whose base name is NAME
//   reports EIO after closing it, as a network file system does when a
//   delayed write fails.
// - ZEP_TEST_SLOW_READS=MS: every read of an ordinary file takes MS
//   milliseconds longer, as from a slow disk, so that a copy lasts.
// - ZEP_TEST_SLOW_WHILE=PATH: with ZEP_TEST_SLOW_READS, only while PATH
//   exists, so that a test that has seen what it waited for lets the rest
//   of the copy run at full speed; a read under way ends its pause when
//   PATH goes, so a long pause holds a copy exactly until then.
#include <dlfcn.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool is_the_named_file(int fd) {
    const char* name = std::getenv("ZEP_TEST_FAIL_CLOSE");
    if (name == nullptr || fd <= 2) {
        return false;
    }
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0) {
        return false;
    }
    target[n] = '\0';
    const char* base = std::strrchr(target, '/');
    return base != nullptr && std::strcmp(base + 1, name) == 0;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
    using Read = ssize_t (*)(int, void*, size_t);
    static const Read real = reinterpret_cast<Read>(::dlsym(RTLD_NEXT, "read"));
    static const char* delay = std::getenv("ZEP_TEST_SLOW_READS");
    static const char* while_there = std::getenv("ZEP_TEST_SLOW_WHILE");
    struct stat st {};
    if (delay != nullptr && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        (while_there == nullptr || ::access(while_there, F_OK) == 0)) {
        const long ms = std::atol(delay);
        if (while_there == nullptr) {
            const struct timespec pause = {ms / 1000, ms % 1000 * 1000000};
            ::nanosleep(&pause, nullptr);
        } else {
            const struct timespec step = {0, 5 * 1000000};
            for (long waited = 0; waited < ms && ::access(while_there, F_OK) == 0; waited += 5) {
                ::nanosleep(&step, nullptr);
            }
        }
    }
    return real(fd, buffer, size);
}

extern "C" int close(int fd) {
    using Close = int (*)(int);
    static const Close real = reinterpret_cast<Close>(::dlsym(RTLD_NEXT, "close"));
    const bool fail = is_the_named_file(fd);
    const int result = real(fd);
    if (fail && result == 0) {
        errno = EIO;
        return -1;
    }
    return result;
}
