// The standard streams and the keyboard, as the operating system offers
// them. Streams are named by their descriptor numbers (0, 1, 2 in the
// program; any descriptor in the tests).
#pragma once

#include <cstddef>
#include <string_view>

namespace zep {

bool is_terminal(int fd);
// A terminal, /dev/null and the like: written at once, never held back.
bool is_character_device(int fd);

// Columns of the terminal `fd`, or 0 when it does not say.
int terminal_width(int fd);

// Whether the terminal is known to reflow its lines when the window's width
// changes, joining wrapped rows and wrapping them again (tmux, VTE, Windows
// Terminal, Konsole, kitty, iTerm2, WezTerm, the Windows console). Where it
// is not known to, rows are taken to stay as they are, cut at the new width,
// as xterm, the Linux console and GNU screen keep them.
bool terminal_rewraps();

// A guard over a state of the terminal: one object, one state, never copied.
class TerminalGuard {
  public:
    TerminalGuard(const TerminalGuard&) = delete;
    TerminalGuard& operator=(const TerminalGuard&) = delete;

  protected:
    TerminalGuard() = default;
    ~TerminalGuard() = default;
};

// Unechoed single-key mode on the terminal `fd` for the lifetime of the
// guard: no line editing, no echo, no signal keys (Ctrl-C is a key), Enter
// arrives as 13. The exact previous settings come back on every way out,
// including a signal that ends the process while a key is awaited, and
// while a signal from outside keeps it stopped. Does nothing when `fd` is
// not a terminal. One guard at a time.
class RawKeyMode : TerminalGuard {
  public:
    explicit RawKeyMode(int fd);
    ~RawKeyMode();

  private:
    int fd_ = -1;
};

}  // namespace zep
