#include "platform/terminal.h"

#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

namespace zep {

bool is_terminal(int fd) {
    return ::isatty(fd) == 1;
}

bool is_character_device(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode);
}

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
        if (n == 0) {
            return EIO;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

int read_byte(int fd) {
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

namespace {

// Signals whose default action ends the process while it waits for a key
// (SIGXFSZ excepted: it is ignored for the whole run). The handler must put
// the terminal back, since the guard's destructor will not run.
constexpr int kEndingSignals[] = {SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
                                  SIGVTALRM, SIGPROF, SIGPIPE, SIGXCPU, SIGIO,   SIGSYS};
constexpr std::size_t kSignalCount = std::size(kEndingSignals);

volatile sig_atomic_t g_raw_fd = -1;
struct termios g_saved_mode;
struct sigaction g_previous[kSignalCount];
bool g_installed[kSignalCount];

extern "C" void restore_and_die(int sig) {
    if (g_raw_fd >= 0) {
        (void)::tcsetattr(g_raw_fd, TCSANOW, &g_saved_mode);
    }
    (void)::signal(sig, SIG_DFL);
    (void)::raise(sig);
}

}  // namespace

RawKeyMode::RawKeyMode(int fd) {
    struct termios mode;
    if (::isatty(fd) != 1 || ::tcgetattr(fd, &mode) != 0) {
        return;
    }
    g_saved_mode = mode;
    struct sigaction action {};
    action.sa_handler = restore_and_die;
    // One restore at a time: a second signal waits for the first.
    sigfillset(&action.sa_mask);
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        // A signal ignored since start-up (HUP under nohup, INT in a
        // background job) stays ignored.
        ::sigaction(kEndingSignals[i], nullptr, &g_previous[i]);
        g_installed[i] = g_previous[i].sa_handler != SIG_IGN;
        if (g_installed[i]) {
            ::sigaction(kEndingSignals[i], &action, nullptr);
        }
    }
    g_raw_fd = fd;
    fd_ = fd;
    // No line editing, echo or signal keys, no flow control, and Enter
    // arrives as 13. Output processing stays.
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    (void)::tcsetattr(fd, TCSANOW, &mode);
}

RawKeyMode::~RawKeyMode() {
    if (fd_ < 0) {
        return;
    }
    (void)::tcsetattr(fd_, TCSANOW, &g_saved_mode);
    g_raw_fd = -1;
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        if (g_installed[i]) {
            ::sigaction(kEndingSignals[i], &g_previous[i], nullptr);
        }
    }
}

}  // namespace zep
