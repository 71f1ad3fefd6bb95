// What a signal that ends the run (on Windows a console event) does first:
// it takes away what the screen shows that it must not keep and the files
// being written under passing names, and gives the set's files back the
// names a run of renames took from them. A signal that stops the process
// (sent from outside) does the first before it stops.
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

// While the guard lives, a signal that ends the run (on Windows a console
// event) waits: a file made in between and the RemoveOnSignal that takes it
// away come as one step, so no signal finds the file there and unguarded.
// The handlers are in place from the start, and hold the guarded files and
// renames as ever.
class SignalsWait : SignalGuard {
  public:
    SignalsWait();
    ~SignalsWait();
};

// While the guard lives, a signal (on Windows a console event) that ends
// the process first undoes every rename it holds, the last first: files
// renamed among each other's names get their own back. Each is given back
// only where its old name is free, so an undo that finds the rename never
// made, or already undone, changes nothing. One guard at a time, holding up
// to kRenamesHeld (each chunk of a set once, and a passing name for every
// cycle of two or more); a name too long to keep is not held.
inline constexpr int kRenamesHeld = 160;

class RenamesUndoneOnSignal : SignalGuard {
  public:
    RenamesUndoneOnSignal();
    // Forgets them: the renames stand.
    ~RenamesUndoneOnSignal();

    // Before the rename of `from` to `to` is made: false where it cannot be
    // held, and then it must not be made.
    bool hold(const char* from, const char* to);
    // Undoes every rename held now, the last first, as a signal would, and
    // forgets them: 0, or the first error of an undo that found its file.
    int undo();
};

}  // namespace zep
