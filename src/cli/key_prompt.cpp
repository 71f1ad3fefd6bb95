#include "cli/key_prompt.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace zep {

namespace {

constexpr int kCarriageReturn = 13;
constexpr int kLineFeed = 10;
constexpr char kBackspace = 8;

// Signals whose default action ends the process while it waits for a key
// (SIGXFSZ excepted: it is ignored for the whole run). The handler must put
// the terminal back, since the guard's destructor will not run.
constexpr int kEndingSignals[] = {SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
                                  SIGVTALRM, SIGPROF, SIGPIPE, SIGXCPU, SIGIO,   SIGSYS};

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
        // One restore at a time: a second signal waits for the first.
        sigfillset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
            // A signal ignored since start-up (HUP under nohup, INT in a
            // background job) stays ignored.
            ::sigaction(kEndingSignals[i], nullptr, &previous_[i]);
            installed_[i] = previous_[i].sa_handler != SIG_IGN;
            if (installed_[i]) {
                ::sigaction(kEndingSignals[i], &action, nullptr);
            }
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
            if (installed_[i]) {
                ::sigaction(kEndingSignals[i], &previous_[i], nullptr);
            }
        }
    }

    RawKeyMode(const RawKeyMode&) = delete;
    RawKeyMode& operator=(const RawKeyMode&) = delete;

  private:
    int fd_ = -1;
    struct sigaction previous_[std::size(kEndingSignals)]{};
    bool installed_[std::size(kEndingSignals)]{};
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

void echo(Console& con, int key) {
    const char shown[] = {static_cast<char>(key), kBackspace};
    con.out(std::string_view(shown, sizeof shown));
}

int read_keys(int fd, Console& con, std::string_view accepted) {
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
            echo(con, ans1);
        }
    }
    return ans2;
}

int read_lines(int fd, Console& con, std::string_view accepted) {
    constexpr int kNothing = -2;  // no key yet on this line
    int last = kNothing;
    for (;;) {
        con.flush();
        const int key = next_key(fd);
        if (key == NO_ANSWER) {
            return NO_ANSWER;
        }
        if (key == kCarriageReturn || key == kLineFeed) {
            // An empty line, or the line feed of a CR LF: nothing to answer.
            if (last == kNothing) {
                continue;
            }
            // Re-reading after a refused line would never end on `yes n |`.
            return is_accepted(last, accepted) ? last : NO_ANSWER;
        }
        echo(con, key);
        last = key;
    }
}

}  // namespace

int read_answer(int fd, Console& con, std::string_view accepted, AnswerRule rule) {
    return rule == AnswerRule::keys ? read_keys(fd, con, accepted) : read_lines(fd, con, accepted);
}

int ASKKEY(Console& con, std::string_view accepted) {
    const int fd = con.in_fd();
    if (::isatty(fd) != 1) {
        return read_answer(fd, con, accepted, AnswerRule::lines);
    }
    RawKeyMode raw(fd);
    return read_answer(fd, con, accepted, AnswerRule::keys);
}

}  // namespace zep
