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

// While the guard lives, a signal that ends the process first writes the
// bytes last `set` to `fd` (to erase a progress line, say), where the
// terminal takes them at once, then ends it as it would have; a signal that
// stops the process (sent from outside) does the same before it stops. Safe
// to use beside RawKeyMode.
class SignalCleanup : TerminalGuard {
  public:
    explicit SignalCleanup(int fd);
    ~SignalCleanup();

    // At most 64 bytes.
    void set(std::string_view bytes);
    // Writes `drawn` to the terminal and makes `erase` the bytes a signal
    // writes, with no signal in between where the terminal takes the bytes
    // at once: a signal must never find a line on the screen that it does
    // not know how to take away. False when the write failed.
    bool show(std::string_view drawn, std::string_view erase);
    void clear();
    // Whether a signal wrote the bytes since they were last set: the screen
    // no longer shows what they would take away.
    bool taken_away();

  private:
    int fd_;
};

// While the guard lives, a signal (on Windows a console event) that ends
// the process first takes the name `path` away: a file written under a
// passing name must not outlive the run. A stop leaves it. One at a time;
// a path too long to keep is not guarded.
class RemoveOnSignal : TerminalGuard {
  public:
    explicit RemoveOnSignal(const char* path);
    ~RemoveOnSignal();
};

}  // namespace zep
