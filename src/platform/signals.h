// What a signal that ends the run (on Windows a console event) does first:
// it takes away what the screen shows that it must not keep, and the file
// that is being written under a passing name. A signal that stops the
// process (sent from outside) does the first before it stops.
#pragma once

#include <string_view>

namespace zep {

// Neither guard is ever copied: one object, one state.
class SignalGuard {
  public:
    SignalGuard(const SignalGuard&) = delete;
    SignalGuard& operator=(const SignalGuard&) = delete;

  protected:
    SignalGuard() = default;
    ~SignalGuard() = default;
};

// While the guard lives, a signal that ends the process first writes the
// bytes last `set` to `fd` (to erase a progress line, say), where the
// terminal takes them at once, then ends it as it would have; a signal that
// stops the process (sent from outside) does the same before it stops. Safe
// to use beside RawKeyMode.
class SignalCleanup : SignalGuard {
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
// passing name must not outlive the run. A stop leaves it. Up to
// kRemovedOnSignal at a time (a run writes several files at once); a path
// too long to keep, or one past those, is not guarded.
inline constexpr int kRemovedOnSignal = 64;

class RemoveOnSignal : SignalGuard {
  public:
    explicit RemoveOnSignal(const char* path);
    ~RemoveOnSignal();

  private:
    int slot_ = -1;
};

}  // namespace zep
