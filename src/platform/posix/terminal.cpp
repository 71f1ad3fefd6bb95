/*
 * Answers questions about descriptors from isatty, fstat and the window-size ioctl, tells from the
 * environment whether the terminal reflows, and holds a terminal in raw key mode for a guard's
 * lifetime. The guard keeps just the descriptor: the saved settings are handed to the signal
 * handlers' module, and the destructor reads them back from there.
 */
#include "platform/terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

#include "platform/posix/signal_handlers.h"

namespace zep {

bool is_terminal(int fd) {
    return ::isatty(fd) == 1;
}

bool is_character_device(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode);
}

bool terminal_rewraps() {
    // TERM alone says nothing: inside GNU screen it is screen*, and an
    // xterm-compatible name is what every emulator claims.
    for (const char* name : {"TMUX", "VTE_VERSION", "WT_SESSION", "KONSOLE_VERSION"}) {
        if (std::getenv(name) != nullptr) {
            return true;
        }
    }
    // A string_view must not be built from a null pointer, so an unset variable reads as an empty
    // string.
    const auto value = [](const char* name) {
        const char* set = std::getenv(name);
        return std::string_view(set != nullptr ? set : "");
    };
    const std::string_view program = value("TERM_PROGRAM");
    return value("TERM") == "xterm-kitty" || program == "iTerm.app" || program == "WezTerm";
}

int terminal_width(int fd) {
    struct winsize size {};
    return ::ioctl(fd, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

RawKeyMode::RawKeyMode(int fd) {
    struct termios mode;
    if (::isatty(fd) != 1 || ::tcgetattr(fd, &mode) != 0) {
        return;
    }
    const struct termios saved = mode;
    fd_ = fd;
    // No line editing, echo or signal keys, no flow control, and Enter
    // arrives as 13. Output processing stays.
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    // Handlers and both modes are in place before the terminal changes, so a signal that comes
    // right after the switch already finds the settings to restore.
    need_handlers();
    hold_raw_terminal(fd, saved, mode);
    (void)::tcsetattr(fd, TCSANOW, &mode);
}

RawKeyMode::~RawKeyMode() {
    if (fd_ < 0) {
        return;
    }
    (void)::tcsetattr(fd_, TCSANOW, &saved_terminal_mode());
    // Released only once the old mode is back: the other way round, a signal in between would
    // leave the terminal raw.
    release_raw_terminal();
    release_handlers();
}

}  // namespace zep
