#include "support/run_zep.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace zep::test {

namespace {

std::vector<char*> argv_for(const std::vector<std::string>& args) {
    std::vector<char*> argv;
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
    return 128 + WTERMSIG(raw);
}

[[noreturn]] void exec_zep(const std::string& cwd, std::vector<char*>& argv) {
    if (::chdir(cwd.c_str()) != 0) {
        std::perror("chdir");
        ::_exit(120);
    }
    ::execv(argv[0], argv.data());
    std::perror("execv");
    ::_exit(121);
}

}  // namespace

Result run_zep(const std::string& cwd, const std::vector<std::string>& args,
               const RunOptions& options) {
    int in[2], out[2], err[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) {
        std::abort();
    }
    auto argv = argv_for(args);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(options.combined ? out[1] : err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
            ::close(fd);
        }
        if (options.file_size_limit) {
            struct rlimit limit {
                *options.file_size_limit, *options.file_size_limit
            };
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        exec_zep(cwd, argv);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // The input is small; a program that stops reading gets EPIPE, not us.
    ::signal(SIGPIPE, SIG_IGN);
    std::size_t written = 0;
    while (written < options.input.size()) {
        ssize_t n = ::write(in[1], options.input.data() + written, options.input.size() - written);
        if (n <= 0) {
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    ::close(in[1]);

    Result result;
    struct pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_count = 2;
    while (open_count > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                char buf[65536];
                ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
                if (n > 0) {
                    sinks[i]->append(buf, static_cast<std::size_t>(n));
                } else {
                    ::close(fds[i].fd);
                    fds[i].fd = -1;
                    --open_count;
                }
            }
        }
    }
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    result.status = decode_status(raw);
    return result;
}

PtySession::PtySession(const std::string& cwd, const std::vector<std::string>& args) {
    auto argv = argv_for(args);
    // Start from a known mode, so that "restored" has something to mean.
    int m = -1, sl = -1;
    if (::openpty(&m, &sl, nullptr, nullptr, nullptr) != 0 || ::tcgetattr(sl, &initial_) != 0) {
        std::abort();
    }
    ::close(m);
    ::close(sl);
    pid_ = ::forkpty(&master_, nullptr, &initial_, nullptr);
    if (pid_ < 0) {
        std::perror("forkpty");
        std::abort();
    }
    if (pid_ == 0) {
        exec_zep(cwd, argv);
    }
}

PtySession::~PtySession() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) {
        ::close(master_);
    }
}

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
    while ((mode().c_lflag & ICANON) != 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        drain(std::chrono::milliseconds(5));
    }
    return true;
}

void PtySession::send(const std::string& keys) {
    if (::write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
        std::abort();
    }
}

void PtySession::signal(int sig) {
    ::kill(pid_, sig);
}

int PtySession::finish() {
    int raw = 0;
    for (;;) {
        // Keep reading, so that the program never blocks on a full terminal.
        drain(std::chrono::milliseconds(20));
        const pid_t done = ::waitpid(pid_, &raw, WNOHANG);
        if (done == pid_) {
            break;
        }
    }
    pid_ = -1;
    while (drain(std::chrono::milliseconds(50))) {
    }
    return decode_status(raw);
}

struct termios PtySession::mode() const {
    struct termios t {};
    ::tcgetattr(master_, &t);
    return t;
}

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
