#include "cli/key_prompt.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace zep {

namespace {

constexpr int kCarriageReturn = 13;
constexpr char kBackspace = 8;

// Signals that can end the process while it waits for a key. The handler
// must put the terminal back, since the guard's destructor will not run.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGQUIT};

volatile sig_atomic_t g_raw_fd = -1;
struct termios g_saved_mode;

extern "C" void restore_and_die(int sig) {
    if (g_raw_fd >= 0) {
        (void)::tcsetattr(g_raw_fd, TCSANOW, &g_saved_mode);
    }
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

// Unechoed single-key mode for the time of one question; the exact previous
// settings come back on every way out, the ending signals included.
class RawKeyMode {
  public:
    explicit RawKeyMode(int fd) {
        struct termios mode;
        if (::isatty(fd) != 1 || ::tcgetattr(fd, &mode) != 0) {
            return;
        }
        g_saved_mode = mode;
        struct sigaction action {};
        action.sa_handler = restore_and_die;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
            ::sigaction(kEndingSignals[i], &action, &previous_[i]);
        }
        g_raw_fd = fd;
        fd_ = fd;
        // No line editing, echo or signal keys (Ctrl-C is a key here), no
        // flow control, and Enter arrives as 13. Output processing stays.
        mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
        mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP);
        mode.c_cc[VMIN] = 1;
        mode.c_cc[VTIME] = 0;
        (void)::tcsetattr(fd, TCSANOW, &mode);
    }

    ~RawKeyMode() {
        if (fd_ < 0) {
            return;
        }
        (void)::tcsetattr(fd_, TCSANOW, &g_saved_mode);
        g_raw_fd = -1;
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
            ::sigaction(kEndingSignals[i], &previous_[i], nullptr);
        }
    }

    RawKeyMode(const RawKeyMode&) = delete;
    RawKeyMode& operator=(const RawKeyMode&) = delete;

  private:
    int fd_ = -1;
    struct sigaction previous_[std::size(kEndingSignals)]{};
};

// One byte, never read ahead: what follows the answer belongs to the next
// question.
int next_key(int fd) {
    unsigned char key;
    for (;;) {
        ssize_t n = ::read(fd, &key, 1);
        if (n == 1) {
            return key;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return NO_ANSWER;
    }
}

bool is_accepted(int key, std::string_view accepted) {
    return key != NO_ANSWER && accepted.find(static_cast<char>(key)) != std::string_view::npos;
}

}  // namespace

int read_answer(int fd, Console& con, std::string_view accepted) {
    // No accepted key is ever 0, so 0 stands for "nothing yet".
    int ans1 = 0;
    int ans2 = 0;
    while (ans1 != kCarriageReturn || !is_accepted(ans2, accepted)) {
        ans2 = ans1;
        // The question must be visible before the wait, wherever output goes.
        con.flush();
        ans1 = next_key(fd);
        if (ans1 == NO_ANSWER) {
            return NO_ANSWER;
        }
        if (ans1 != kCarriageReturn) {
            const char echo[] = {static_cast<char>(ans1), kBackspace};
            con.out(std::string_view(echo, sizeof echo));
        }
    }
    return ans2;
}

int ASKKEY(Console& con, std::string_view accepted) {
    RawKeyMode raw(con.in_fd());
    return read_answer(con.in_fd(), con, accepted);
}

}  // namespace zep
