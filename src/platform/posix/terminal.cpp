#include "platform/terminal.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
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

// Signals whose default action ends the process (SIGXFSZ excepted: it is
// ignored for the whole run). While the terminal is raw, or shows a
// progress line, the handler must put it back, since no destructor will run.
constexpr int kEndingSignals[] = {SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
                                  SIGVTALRM, SIGPROF, SIGPIPE, SIGXCPU, SIGIO,   SIGSYS};
constexpr std::size_t kSignalCount = std::size(kEndingSignals);

volatile sig_atomic_t g_raw_fd = -1;
struct termios g_saved_mode;
volatile sig_atomic_t g_cleanup_fd = -1;
char g_cleanup[64];
volatile sig_atomic_t g_cleanup_size = 0;

struct sigaction g_previous[kSignalCount];
bool g_installed[kSignalCount];
int g_users = 0;

extern "C" void restore_and_die(int sig) {
    if (g_cleanup_fd >= 0 && g_cleanup_size > 0) {
        (void)!::write(g_cleanup_fd, g_cleanup, static_cast<std::size_t>(g_cleanup_size));
    }
    if (g_raw_fd >= 0) {
        (void)::tcsetattr(g_raw_fd, TCSANOW, &g_saved_mode);
    }
    (void)::signal(sig, SIG_DFL);
    (void)::raise(sig);
}

// The handlers are in place while anyone needs them.
void need_handlers() {
    if (g_users++ > 0) {
        return;
    }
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
}

void release_handlers() {
    if (--g_users > 0) {
        return;
    }
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        if (g_installed[i]) {
            ::sigaction(kEndingSignals[i], &g_previous[i], nullptr);
        }
    }
}

}  // namespace

int terminal_width(int fd) {
    struct winsize size {};
    return ::ioctl(fd, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

SignalCleanup::SignalCleanup(int fd) : fd_(fd) {
    need_handlers();
}

SignalCleanup::~SignalCleanup() {
    g_cleanup_size = 0;
    g_cleanup_fd = -1;
    release_handlers();
}

void SignalCleanup::set(std::string_view bytes) {
    // The handler must never see a half-written text: off while it changes.
    g_cleanup_size = 0;
    const std::size_t size = std::min(bytes.size(), sizeof g_cleanup);
    std::copy_n(bytes.data(), size, g_cleanup);
    g_cleanup_fd = fd_;
    g_cleanup_size = static_cast<sig_atomic_t>(size);
}

void SignalCleanup::clear() {
    g_cleanup_size = 0;
}

RawKeyMode::RawKeyMode(int fd) {
    struct termios mode;
    if (::isatty(fd) != 1 || ::tcgetattr(fd, &mode) != 0) {
        return;
    }
    g_saved_mode = mode;
    need_handlers();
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
    release_handlers();
}

}  // namespace zep
