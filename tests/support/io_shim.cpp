// Preloaded into ZEP by the tests, to make the system behave as a slow one
// would. ZEP itself reads none of these variables.
// - ZEP_TEST_SLOW_READS=MS: every read of an ordinary file takes MS
//   milliseconds longer, as from a slow disk, so that a copy lasts.
// - ZEP_TEST_SLOW_WHILE=PATH: with ZEP_TEST_SLOW_READS, only while PATH
//   exists, so that a test that has seen what it waited for lets the rest
//   of the copy run at full speed; a read under way ends its pause when
//   PATH goes, so a long pause holds a copy exactly until then.
// - ZEP_TEST_PAUSE_AFTER_RENAME_TO=PATH: a rename that gives a file the
//   name PATH (as ZEP passes it) pauses for a minute once it is made, the
//   first time only (an undo may give the name back), so that a signal
//   finds the run between two renames.
// - ZEP_TEST_PAUSE_AFTER_CREATE=PATH: an open that creates PATH (as ZEP
//   passes it) pauses once it is made, until a signal waits for the
//   process or a minute has passed, so that a signal finds the file there
//   before ZEP's next step.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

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

extern "C" int renameat2(int from_dir, const char* from, int to_dir, const char* to,
                         unsigned int flags) {
    using Rename = int (*)(int, const char*, int, const char*, unsigned int);
    static const Rename real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "renameat2"));
    static const char* pause_at = std::getenv("ZEP_TEST_PAUSE_AFTER_RENAME_TO");
    static bool paused = false;
    const int result = real(from_dir, from, to_dir, to, flags);
    if (result == 0 && !paused && pause_at != nullptr && std::strcmp(to, pause_at) == 0) {
        paused = true;
        const struct timespec minute = {60, 0};
        ::nanosleep(&minute, nullptr);
    }
    return result;
}

namespace {

using Open = int (*)(const char*, int, ...);

// A signal that is blocked waits; one that is not has ended the process.
void pause_until_a_signal_waits() {
    const struct timespec step = {0, 5 * 1000000};
    for (int waited = 0; waited < 60000; waited += 5) {
        sigset_t pending;
        sigemptyset(&pending);
        if (::sigpending(&pending) == 0 && !sigisemptyset(&pending)) {
            return;
        }
        ::nanosleep(&step, nullptr);
    }
}

}  // namespace

// Only open: ZEP's builds (64-bit offsets, the default on this ABI) call
// no open64.
extern "C" int open(const char* path, int flags, ...) {
    static const Open real = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "open"));
    static const char* pause_at = std::getenv("ZEP_TEST_PAUSE_AFTER_CREATE");
    mode_t mode = 0;
    if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    const int fd = real(path, flags, mode);
    if (fd >= 0 && (flags & O_CREAT) != 0 && (flags & O_EXCL) != 0 && pause_at != nullptr &&
        std::strcmp(path, pause_at) == 0) {
        pause_until_a_signal_waits();
    }
    return fd;
}
