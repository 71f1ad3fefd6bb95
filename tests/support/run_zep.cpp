#include "support/run_zep.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace zep::test {

namespace {

// The pointers lead into `args` and `wrapper`, which must outlive the result. The wrapper comes
// first, so it receives the runner, if there is one, and the program as its own arguments.
std::vector<char*> argv_for(const std::vector<std::string>& args,
                            const std::vector<std::string>& wrapper = {}) {
    std::vector<char*> argv;
    for (const auto& word : wrapper) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
#ifdef ZEP_RUNNER
    argv.push_back(const_cast<char*>(ZEP_RUNNER));
#endif
    argv.push_back(const_cast<char*>(ZEP_BINARY));
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    return argv;
}

int decode_status(int raw) {
    if (WIFEXITED(raw)) {
        return WEXITSTATUS(raw);
    }
    // The shell's form: a child ended by SIGKILL, signal 9, gives 137.
    return 128 + WTERMSIG(raw);
}

// The runner ignores SIGPIPE for itself (see run_zep); a child would
// inherit that, and the program keeps an ignored signal ignored, so every
// later test in the same process would run it as under nohup.
void give_the_child_default_signals() {
    ::signal(SIGPIPE, SIG_DFL);
}

// Runs in the child only. Exit status 120 means the directory could not be entered and 121 that
// nothing could be started; _exit skips the exit handlers and buffered output inherited from the
// test process.
[[noreturn]] void exec_zep(const std::string& cwd, std::vector<char*>& argv,
                           const std::vector<std::string>& env) {
    // The terminal the tests run in says nothing about the one they make:
    // a test that wants one that rewraps names it.
    for (const char* name :
         {"TMUX", "VTE_VERSION", "WT_SESSION", "KONSOLE_VERSION", "TERM_PROGRAM"}) {
        ::unsetenv(name);
    }
    ::setenv("TERM", "xterm", 1);
    // putenv keeps the pointer itself, so the strings must last until the exec. Coming after the
    // defaults, an entry of `env` can set TERM again.
    for (const auto& assignment : env) {
        ::putenv(const_cast<char*>(assignment.c_str()));
    }
    if (::chdir(cwd.c_str()) != 0) {
        std::perror("chdir");
        ::_exit(120);
    }
    ::execvp(argv[0], argv.data());
    std::perror("execv");
    ::_exit(121);
}

}  // namespace

void cut_set(const std::string& dir, const std::string& original, const std::string& source,
             const std::string& size, Original after) {
    const std::string path = dir + "/" + original;
    write_file(path, source);
    const Result r = run_zep(dir, {"c", original, size});
    // These checks do not end the function, so the original is still removed after a failed run.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    if (after == Original::removed) {
        EXPECT_EQ(::unlink(path.c_str()), 0);
    }
}

std::string no_such_file() {
    return under_runner() ? "File not found" : "No such file or directory";
}

Signalled signal_when(const std::string& command, const std::function<bool()>& ready, int sig) {
    Signalled signalled;
    const pid_t child = ::fork();
    if (child < 0) {
        return signalled;
    }
    if (child == 0) {
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    for (int waited = 0; waited < 6000 && !(signalled.ready = ready()); ++waited) {
        ::usleep(10000);
    }
    ::kill(child, sig);
    int status = 0;
    if (::waitpid(child, &status, 0) == child) {
        signalled.status = status;
    }
    return signalled;
}

bool under_runner() {
#ifdef ZEP_RUNNER
    return true;
#else
    return false;
#endif
}

namespace {

// The descriptors between the test and one run.
struct RunPipes {
    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    // A terminal for standard input or output, read from its master side.
    int master = -1;
    int slave = -1;
};

int open_output(const std::string& path, bool append) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC), 0644);
}

// In the child: its three streams as `options` asks, nothing else open,
// and its limits and user.
void set_up_child(const RunPipes& p, const RunOptions& options) {
    give_the_child_default_signals();
    ::dup2(options.in_on_terminal ? p.slave : p.in[0], 0);
    if (!options.out_file.empty()) {
        const int file = open_output(options.out_file, options.out_append);
        ::dup2(file, 1);
        ::close(file);
    } else {
        ::dup2(options.out_on_terminal ? p.slave : p.out[1], 1);
    }
    if (!options.err_file.empty()) {
        const int file = open_output(options.err_file, options.err_append);
        ::dup2(file, 2);
        ::close(file);
    } else {
        ::dup2(options.combined ? 1 : p.err[1], 2);
    }
    // Nothing of the test's own: the program starts with its three
    // streams, as from a shell.
    ::close_range(3, ~0U, 0);
    for (int fd : options.closed) {
        ::close(fd);
    }
    if (options.file_size_limit) {
        struct rlimit limit {
            *options.file_size_limit, *options.file_size_limit
        };
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.open_files_limit) {
        struct rlimit limit {
            *options.open_files_limit, *options.open_files_limit
        };
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (options.user && ::geteuid() == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(*options.user) != 0 ||
            ::setuid(*options.user) != 0) {
            ::_exit(122);
        }
    }
}

// The whole input, then its end. It is small; a program that stops
// reading gets EPIPE, not the test.
void feed(int fd, const std::string& input) {
    ::signal(SIGPIPE, SIG_IGN);
    std::size_t written = 0;
    while (written < input.size()) {
        const ssize_t n = ::write(fd, input.data() + written, input.size() - written);
        if (n <= 0) {
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

// Both streams until the program closes them, or until the deadline, when
// it is killed. A terminal's master replaces the output pipe when it
// carries stdout; otherwise it is drained so that the program never
// blocks on it.
void collect(RunPipes& p, pid_t pid, const RunOptions& options, Result& result) {
    std::string terminal;
    const int out_source = options.out_on_terminal ? p.master : p.out[0];
    if (options.out_on_terminal) {
        ::close(p.out[0]);
    }
    struct pollfd fds[3] = {{out_source, POLLIN, 0},
                            {p.err[0], POLLIN, 0},
                            {options.out_on_terminal ? -1 : p.master, POLLIN, 0}};
    std::string* sinks[3] = {&result.out, &result.err, &terminal};
    int open_count = 0;
    for (const auto& fd : fds) {
        open_count += fd.fd >= 0 ? 1 : 0;
    }
    const auto deadline = std::chrono::steady_clock::now() + options.deadline;
    bool killed = false;
    while (open_count > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 && !killed) {
            ::kill(pid, SIGKILL);
            killed = true;
        }
        const int ready = ::poll(fds, 3, killed ? 1000 : static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) {
            break;
        }
        if (ready == 0 && killed) {
            break;  // a grandchild may hold a pipe; the program itself is gone
        }
        for (int i = 0; i < 3; ++i) {
            if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                char buf[65536];
                const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
                if (n > 0) {
                    sinks[i]->append(buf, static_cast<std::size_t>(n));
                } else {
                    // A terminal's master reports EIO once the last slave closes.
                    ::close(fds[i].fd);
                    fds[i].fd = -1;
                    --open_count;
                }
            }
        }
    }
    for (const auto& fd : fds) {
        if (fd.fd >= 0) {
            ::close(fd.fd);
        }
    }
}

Result run_once(const std::string& cwd, const std::vector<std::string>& args,
                const RunOptions& options) {
    RunPipes p;
    if (::pipe(p.in) != 0 || ::pipe(p.out) != 0 || ::pipe(p.err) != 0) {
        std::abort();
    }
    if ((options.in_on_terminal || options.out_on_terminal) &&
        ::openpty(&p.master, &p.slave, nullptr, nullptr, nullptr) != 0) {
        std::abort();
    }
    auto argv = argv_for(args, options.wrapper);
    const pid_t pid = ::fork();
    if (pid == 0) {
        set_up_child(p, options);
        exec_zep(cwd, argv, options.env);
    }
    ::close(p.in[0]);
    ::close(p.out[1]);
    ::close(p.err[1]);
    if (p.slave >= 0) {
        ::close(p.slave);
    }
    feed(p.in[1], options.input);
    Result result;
    collect(p, pid, options, result);
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    result.status = decode_status(raw);
    return result;
}

}  // namespace

Result run_zep(const std::string& cwd, const std::vector<std::string>& args,
               const RunOptions& options) {
    Result result = run_once(cwd, args, options);
    // ZEP ends with 0 or 255; a 1 with nothing said is wine that could not
    // start the program (seen once in a thousand runs under load), so the
    // program never ran: it is started again.
    for (int again = 0; under_runner() && again < 2 && result.status == 1 && result.out.empty() &&
                        result.err.empty();
         ++again) {
        // Two more starts at most, three runs in all; if the last one looks the same, its result
        // is returned as it is.
        result = run_once(cwd, args, options);
    }
    return result;
}

PtySession::PtySession(const std::string& cwd, const std::vector<std::string>& args,
                       const PtyOptions& options) {
    auto argv = argv_for(args, options.wrapper);
    // Start from a known mode, so that "restored" has something to mean.
    int m = -1, sl = -1;
    // This pair serves only to read a new terminal's settings; forkpty makes the real one with
    // them.
    if (::openpty(&m, &sl, nullptr, nullptr, nullptr) != 0 || ::tcgetattr(sl, &initial_) != 0) {
        std::abort();
    }
    ::close(m);
    ::close(sl);
    struct winsize size {};
    size.ws_row = options.rows;
    size.ws_col = options.columns;
    pid_ = ::forkpty(&master_, nullptr, &initial_, &size);
    if (pid_ < 0) {
        std::perror("forkpty");
        std::abort();
    }
    if (pid_ == 0) {
        give_the_child_default_signals();
        // An ignored signal stays ignored across exec. This follows the reset of SIGPIPE, so a
        // test can name that one too.
        for (int sig : options.ignored) {
            ::signal(sig, SIG_IGN);
        }
        if (options.file_size_limit) {
            struct rlimit limit {
                *options.file_size_limit, *options.file_size_limit
            };
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        exec_zep(cwd, argv, options.env);
    }
}

PtySession::~PtySession() {
    // finish sets `pid_` to -1, so a child already collected is not signalled again, when its
    // number might belong to another process.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) {
        ::close(master_);
    }
}

// Makes at most one read, so true means that more may be waiting. False covers a timeout, an end
// and an error alike, which is why the callers keep their own deadlines.
bool PtySession::drain(std::chrono::milliseconds timeout) {
    struct pollfd fd = {master_, POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(timeout.count())) > 0) {
        char buf[4096];
        ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
            output_.append(buf, static_cast<std::size_t>(n));
            return true;
        }
    }
    return false;
}

bool PtySession::wait_for(const std::string& text, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Searches all of `output_`, not just what comes next: text that is already there satisfies
    // the wait at once.
    while (output_.find(text) == std::string::npos) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            return false;
        }
        drain(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now));
    }
    return true;
}

bool PtySession::wait_for_question(const std::string& text, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    if (!wait_for(text, timeout)) {
        return false;
    }
    // The text can appear before the program leaves line mode, and a key sent in between might be
    // flushed or held for a line end. Both waits share one deadline.
    while ((mode().c_lflag & ICANON) != 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        drain(std::chrono::milliseconds(5));
    }
    return true;
}

void PtySession::send(const std::string& keys) {
    // A short write ends the test process too, as a test could not go on with half its keys.
    if (::write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
        std::abort();
    }
}

void PtySession::signal(int sig) {
    ::kill(pid_, sig);
}

bool PtySession::wait_stopped(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        drain(std::chrono::milliseconds(10));
        int raw = 0;
        // WUNTRACED makes waitpid report a stop as well as an end. A stopped child is not used up
        // by this, so finish can still collect it.
        if (::waitpid(pid_, &raw, WNOHANG | WUNTRACED) == pid_ && WIFSTOPPED(raw)) {
            return true;
        }
    }
    return false;
}

// A changed size makes the kernel send SIGWINCH to the terminal's foreground process group.
void PtySession::resize(unsigned short rows, unsigned short columns) {
    struct winsize size {};
    size.ws_row = rows;
    size.ws_col = columns;
    ::ioctl(master_, TIOCSWINSZ, &size);
}

// SIGSTOP cannot be caught, so the program has no chance to prepare; SIGCONT is the first it can
// notice.
void PtySession::stop_for(std::chrono::milliseconds pause) {
    ::kill(pid_, SIGSTOP);
    // Keep reading meanwhile, as a terminal would.
    const auto until = std::chrono::steady_clock::now() + pause;
    while (std::chrono::steady_clock::now() < until) {
        drain(std::chrono::milliseconds(10));
    }
    ::kill(pid_, SIGCONT);
}

int PtySession::finish(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int raw = 0;
    for (;;) {
        // Keep reading, so that the program never blocks on a full terminal.
        drain(std::chrono::milliseconds(20));
        const pid_t done = ::waitpid(pid_, &raw, WNOHANG);
        if (done == pid_) {
            break;
        }
        // The loop goes on after the kill, and a later turn collects the child.
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
        }
    }
    pid_ = -1;
    // The last output may still be in the terminal after the exit, so this reads until 50 ms bring
    // nothing.
    while (drain(std::chrono::milliseconds(50))) {
    }
    return decode_status(raw);
}

// On Linux the master reports the settings shared with the program's side, so changes the program
// makes show here.
struct termios PtySession::mode() const {
    struct termios t {};
    ::tcgetattr(master_, &t);
    return t;
}

// Gives text as a terminal's output processing sends it: "a\nb" becomes "a\r\nb". A carriage
// return already there is kept, so "\r\n" becomes "\r\r\n".
std::string on_terminal(const std::string& text) {
    std::string shown;
    for (char c : text) {
        if (c == '\n') {
            shown += '\r';
        }
        shown += c;
    }
    return shown;
}

}  // namespace zep::test
