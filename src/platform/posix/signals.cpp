// The handlers of every signal that ends or stops the run: they put the
// terminal back, erase what the screen must not keep, take away the files
// under passing names and undo the renames held, since no destructor runs.
#include "platform/signals.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/binary_file.h"
#include "platform/cleanup_bytes.h"
#include "platform/io.h"
#include "platform/posix/signal_handlers.h"

namespace zep {

namespace {

// Every signal whose default action ends the process or dumps core, but
// KILL, which cannot be caught, and XFSZ, ignored for the whole run; and
// the real-time signals, added when the handlers go in. While the terminal
// is raw, or shows a progress line, the handler must put it back, since no
// destructor will run.
constexpr int kEndingSignals[] = {SIGHUP,    SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                                  SIGFPE,    SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                                  SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};
// Sent from outside (at a question ^Z is a key): the terminal is put back
// for the shell while ZEP is stopped, and taken again when it goes on.
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

volatile sig_atomic_t g_raw_fd = -1;
// The thread that put the handlers in, the one that draws and erases.
volatile pid_t g_drawing_thread = 0;
struct termios g_saved_mode;
struct termios g_raw_mode;
CleanupBytes g_cleanup;
// The name a signal takes away, published by the flag after its bytes.
// Each slot's name is published by its flag, set after its bytes; a slot
// is the main thread's to fill while its flag is clear.
char g_remove_path[kRemovedOnSignal][4096];
std::atomic<bool> g_remove_set[kRemovedOnSignal];
bool g_slot_used[kRemovedOnSignal];
static_assert(std::atomic<bool>::is_always_lock_free);

// The renames a signal undoes: entry i is published by the count, raised
// after its bytes; the count is lowered only once an entry is undone.
char g_renamed_from[kRenamesHeld][4096];
char g_renamed_to[kRenamesHeld][4096];
std::atomic<int> g_renames_held{0};
static_assert(std::atomic<int>::is_always_lock_free);

// Only system calls: the handler runs it too.
int undo_held_renames() {
    int first_error = 0;
    for (int at = g_renames_held.load(); at-- > 0;) {
        const int error = rename_file(g_renamed_to[at], g_renamed_from[at], Replace::never);
        // Not there: never made, or undone before.
        if (error != 0 && error != ENOENT && first_error == 0) {
            first_error = error;
        }
        g_renames_held.store(at);
    }
    return first_error;
}

// The signal mask a SignalsWait puts back; one waits at a time.
sigset_t g_before_wait;

struct sigaction g_previous[NSIG];
bool g_installed[NSIG];
int g_users = 0;

// A stack of its own for the handlers, so that a stack overflow (SIGSEGV
// on the exhausted stack) still restores the terminal.
alignas(16) char g_alternate_stack[64 * 1024];

// The terminal's settings first: that is what the user's shell needs, and
// it cannot block. The erase only when the terminal takes it at once: with
// its output stopped (Ctrl-S) a write would wait, and the descriptor's
// flags are the shell's too, so they are not changed.
void restore_terminal() {
    if (g_raw_fd >= 0) {
        (void)::tcsetattr(g_raw_fd, TCSANOW, &g_saved_mode);
    }
    int fd = -1;
    if (const std::string_view erase = g_cleanup.take(fd); !erase.empty()) {
        struct pollfd out = {fd, POLLOUT, 0};
        if (::poll(&out, 1, 0) == 1 && (out.revents & POLLOUT) != 0) {
            (void)!::write(fd, erase.data(), erase.size());
        }
    }
}

pid_t this_thread() {
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

extern "C" void restore_and_die(int sig, siginfo_t* info, void* /*context*/) {
    // A crash signal sent from outside (a kill, not a fault) is the
    // process's, and the kernel gives it to any thread that has not blocked
    // it: a worker's, while the drawing thread blocks everything around a
    // redraw. Ended from the worker, the process would die between the
    // draw and its erase being set; passed on, the signal waits for the
    // redraw and then finds the erase that goes with it.
    if (info != nullptr && info->si_code <= 0 && g_drawing_thread != 0 &&
        this_thread() != g_drawing_thread) {
        (void)::syscall(SYS_tgkill, ::getpid(), g_drawing_thread, sig);
        return;
    }
    restore_terminal();
    for (int slot = 0; slot < kRemovedOnSignal; ++slot) {
        if (g_remove_set[slot].exchange(false)) {
            (void)::unlink(g_remove_path[slot]);
        }
    }
    (void)undo_held_renames();
    // Ended by the signal itself, so that the parent sees which: raised
    // again with the default action, it is delivered when the handler
    // returns (a fault, when the instruction runs again).
    (void)::signal(sig, SIG_DFL);
    (void)::raise(sig);
}

extern "C" void restore_and_stop(int sig) {
    const int saved_errno = errno;
    restore_terminal();
    struct sigaction ours {};
    (void)::sigaction(sig, nullptr, &ours);
    (void)::signal(sig, SIG_DFL);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, sig);
    (void)::sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    // Stopped here until SIGCONT; the kernel does not stop a process group
    // that no shell could continue, and then ZEP simply goes on.
    (void)::raise(sig);
    (void)::sigprocmask(SIG_BLOCK, &just_this, nullptr);
    (void)::sigaction(sig, &ours, nullptr);
    if (g_raw_fd >= 0) {
        (void)::tcsetattr(g_raw_fd, TCSANOW, &g_raw_mode);
    }
    errno = saved_errno;
}

extern "C" void raw_again(int) {
    const int saved_errno = errno;
    if (g_raw_fd >= 0) {
        (void)::tcsetattr(g_raw_fd, TCSANOW, &g_raw_mode);
    }
    errno = saved_errno;
}

struct sigaction action_for(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = SA_ONSTACK | SA_RESTART;
    return action;
}

struct sigaction action_for(void (*handler)(int, siginfo_t*, void*)) {
    struct sigaction action {};
    action.sa_sigaction = handler;
    action.sa_flags = SA_ONSTACK | SA_RESTART | SA_SIGINFO;
    return action;
}

template <typename Handler>
void install(int sig, Handler handler) {
    struct sigaction action = action_for(handler);
    // One restore at a time: a second signal waits for the first.
    sigfillset(&action.sa_mask);
    // A signal ignored since start-up (HUP under nohup, INT in a
    // background job) stays ignored.
    ::sigaction(sig, nullptr, &g_previous[sig]);
    g_installed[sig] = g_previous[sig].sa_handler != SIG_IGN;
    if (g_installed[sig]) {
        ::sigaction(sig, &action, nullptr);
    }
}

}  // namespace

void hold_raw_terminal(int fd, const struct termios& saved, const struct termios& raw) {
    g_saved_mode = saved;
    g_raw_mode = raw;
    g_raw_fd = fd;
}

void release_raw_terminal() {
    g_raw_fd = -1;
}

const struct termios& saved_terminal_mode() {
    return g_saved_mode;
}

void need_handlers() {
    if (g_users++ > 0) {
        return;
    }
    stack_t stack{};
    stack.ss_sp = g_alternate_stack;
    stack.ss_size = sizeof g_alternate_stack;
    (void)::sigaltstack(&stack, nullptr);
    g_drawing_thread = this_thread();
    for (const int sig : kEndingSignals) {
        install(sig, restore_and_die);
    }
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) {
        install(sig, restore_and_die);
    }
    for (const int sig : kStopSignals) {
        install(sig, restore_and_stop);
    }
    install(SIGCONT, raw_again);
}

void release_handlers() {
    if (--g_users > 0) {
        return;
    }
    for (int sig = 1; sig < NSIG; ++sig) {
        if (g_installed[sig]) {
            ::sigaction(sig, &g_previous[sig], nullptr);
            g_installed[sig] = false;
        }
    }
}

SignalCleanup::SignalCleanup(int fd) : fd_(fd) {
    need_handlers();
}

SignalCleanup::~SignalCleanup() {
    g_cleanup.clear();
    release_handlers();
}

void SignalCleanup::set(std::string_view bytes) {
    g_cleanup.set(fd_, bytes);
}

void SignalCleanup::clear() {
    g_cleanup.clear();
}

bool SignalCleanup::show(std::string_view drawn, std::string_view erase) {
    // Signals wait only while a write cannot block: with the terminal's
    // output stopped they must still end the program.
    struct pollfd out = {fd_, POLLOUT, 0};
    const bool ready = ::poll(&out, 1, 0) == 1 && (out.revents & POLLOUT) != 0;
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    if (ready) {
        (void)::pthread_sigmask(SIG_BLOCK, &all, &before);
    }
    const bool written = write_all(fd_, drawn.data(), drawn.size()) == 0;
    if (written) {
        set(erase);
    }
    if (ready) {
        (void)::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    return written;
}

bool SignalCleanup::taken_away() {
    return g_cleanup.taken_away();
}

RemoveOnSignal::RemoveOnSignal(const char* path) {
    need_handlers();
    const std::size_t size = std::strlen(path);
    for (int slot = 0; slot < kRemovedOnSignal; ++slot) {
        if (!g_slot_used[slot] && size < sizeof g_remove_path[slot]) {
            g_slot_used[slot] = true;
            std::memcpy(g_remove_path[slot], path, size + 1);
            g_remove_set[slot].store(true);
            slot_ = slot;
            break;
        }
    }
}

RemoveOnSignal::~RemoveOnSignal() {
    if (slot_ >= 0) {
        g_remove_set[slot_].store(false);
        g_slot_used[slot_] = false;
    }
    release_handlers();
}

// Only the thread that blocks them: a signal sent to the process that a
// worker takes is passed on to this thread, which put the handlers in, and
// so waits too.
SignalsWait::SignalsWait() {
    need_handlers();
    sigset_t all;
    sigfillset(&all);
    (void)::pthread_sigmask(SIG_BLOCK, &all, &g_before_wait);
}

SignalsWait::~SignalsWait() {
    (void)::pthread_sigmask(SIG_SETMASK, &g_before_wait, nullptr);
    release_handlers();
}

RenamesUndoneOnSignal::RenamesUndoneOnSignal() {
    need_handlers();
}

RenamesUndoneOnSignal::~RenamesUndoneOnSignal() {
    g_renames_held.store(0);
    release_handlers();
}

bool RenamesUndoneOnSignal::hold(const char* from, const char* to) {
    const int at = g_renames_held.load();
    const std::size_t from_size = std::strlen(from);
    const std::size_t to_size = std::strlen(to);
    if (at >= kRenamesHeld || from_size >= sizeof g_renamed_from[at] ||
        to_size >= sizeof g_renamed_to[at]) {
        return false;
    }
    std::memcpy(g_renamed_from[at], from, from_size + 1);
    std::memcpy(g_renamed_to[at], to, to_size + 1);
    g_renames_held.store(at + 1);
    return true;
}

int RenamesUndoneOnSignal::undo() {
    return undo_held_renames();
}

}  // namespace zep
