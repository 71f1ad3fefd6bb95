// Preloaded into ZEP by the tests, to make the system behave as a slow one
// would. ZEP itself reads none of these variables.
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

#include <cstdlib>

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
