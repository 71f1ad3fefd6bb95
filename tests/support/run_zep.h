// Runs the built ZEP as a user would: in a given directory, with given
// standard input, capturing both output streams and the exit status.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zep::test {

struct Result {
    int status = -1;  // exit status, or 128 + signal number
    std::string out;  // standard output (or both streams, when combined)
    std::string err;  // standard error
};

struct RunOptions {
    std::string input{};                      // bytes on standard input, then its end
    bool combined = false;                    // both streams into one pipe
    std::optional<rlim_t> file_size_limit{};  // RLIMIT_FSIZE for the child
    // Standard descriptors (0, 1, 2) the child starts without, as after
    // `<&-`; a closed output captures nothing.
    std::vector<int> closed{};
    std::string out_file{};   // standard output into this file instead
    bool out_append = false;  // ... added to its end (>>) rather than emptying it (>)
    std::string err_file{};   // standard error into this file instead
    bool err_append = false;
    std::optional<rlim_t> open_files_limit{};  // RLIMIT_NOFILE for the child
    // Where the suite runs as root, the child runs as this user instead, so
    // that access rights apply to it.
    std::optional<uid_t> user{};
    // A command that runs the program: its words, then the program's.
    std::vector<std::string> wrapper{};
    bool in_on_terminal = false;     // standard input a pseudo-terminal (no keys)
    bool out_on_terminal = false;    // standard output a pseudo-terminal
    std::vector<std::string> env{};  // extra NAME=VALUE for the child
    // A program still running then is killed, and shows as 128 + SIGKILL.
    std::chrono::milliseconds deadline = std::chrono::seconds(30);
};

inline RunOptions with_input(std::string input) {
    RunOptions options;
    options.input = std::move(input);
    return options;
}

Result run_zep(const std::string& cwd, const std::vector<std::string>& args,
               const RunOptions& options = {});

// The tests' one set fixture: `source` written as `original` in `dir` and
// cut there by the program at `size`, which must succeed; the original
// stays or goes.
enum class Original { kept, removed };
void cut_set(const std::string& dir, const std::string& original, const std::string& source,
             const std::string& size, Original after = Original::kept);

// True when the program under test is the Windows build, run through wine:
// what needs a pseudo-terminal, rlimits, POSIX signals or POSIX file kinds
// is then the POSIX build's test only.
bool under_runner();
// The system's words for a file that is not there, as the program under
// test says them: strerror's, or what wine's FormatMessage says for
// ERROR_FILE_NOT_FOUND.
std::string no_such_file();

// Runs `command` under /bin/sh and, once `ready()` holds (looked at every
// 10 ms, for a minute at most: a run held by a pause waits for the test,
// not for a time), sends it `sig`; whether `ready()` held, and how the
// command ended.
struct Signalled {
    bool ready = false;
    int status = -1;  // as waitpid gives it
};
Signalled signal_when(const std::string& command, const std::function<bool()>& ready, int sig);

#if defined(ZEP_IO_SHIM)
// The command that runs the program in `dir` with `args`, the io shim
// preloaded with its settings `shim` ("NAME=VALUE ..."), nothing on its
// standard input and its output thrown away: for signal_when().
inline std::string with_io_shim(const std::string& dir, const std::string& shim,
                                const std::string& args) {
    return "cd '" + dir + "' && exec env LD_PRELOAD=" ZEP_IO_SHIM " " + shim +
           " ASAN_OPTIONS=verify_asan_link_order=0 " ZEP_BINARY " " + args +
           " </dev/null >/dev/null 2>&1";
}
#endif

#define ZEP_POSIX_BUILD_ONLY()                                                  \
    do {                                                                        \
        if (::zep::test::under_runner()) {                                      \
            GTEST_SKIP() << "needs a terminal, rlimits, signals or file kinds " \
                            "that only the POSIX build has";                    \
        }                                                                       \
    } while (false)

struct PtyOptions {
    std::vector<int> ignored{};  // signals the program inherits as ignored, as under nohup
    unsigned short rows = 24;
    unsigned short columns = 80;
    std::vector<std::string> env{};           // extra NAME=VALUE for the program
    std::optional<rlim_t> file_size_limit{};  // RLIMIT_FSIZE for the program
    // A command that runs the program: its words, then the program's.
    std::vector<std::string> wrapper{};
};

// ZEP on a pseudo-terminal: standard input, output and error all the
// terminal, as at an interactive console.
class PtySession {
  public:
    PtySession(const std::string& cwd, const std::vector<std::string>& args,
               const PtyOptions& options = {});
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    // Reads output until `text` has appeared (true) or the time is up.
    bool wait_for(const std::string& text,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Waits for a question's text and then for the terminal to be switched
    // to single keys: keys sent before that would meet line editing.
    bool wait_for_question(const std::string& text,
                           std::chrono::milliseconds timeout = std::chrono::seconds(10));
    void send(const std::string& keys);
    void signal(int sig);
    // Waits until the program has stopped (a job-control signal), reading
    // meanwhile; false when it has not within `timeout`.
    bool wait_stopped(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // The window takes a new size, as when the user drags its edge.
    void resize(unsigned short rows, unsigned short columns);
    // Stops the program for `pause`, then lets it go on, as Ctrl-Z and fg
    // would: a copy then lasts longer than it takes.
    void stop_for(std::chrono::milliseconds pause);
    // Waits for the end; returns the exit status as Result::status does.
    // A program still running after `timeout` is killed.
    int finish(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // The settings the terminal had when the program started.
    const struct termios& initial_mode() const { return initial_; }
    // The terminal's settings as they stand now.
    struct termios mode() const;
    // Everything the terminal showed so far (with "\r\n" for each "\n").
    const std::string& output() const { return output_; }
    // The process on the terminal (the wrapper, where there is one).
    int pid() const { return pid_; }

  private:
    bool drain(std::chrono::milliseconds timeout);

    struct termios initial_ {};

    int master_ = -1;
    int pid_ = -1;
    std::string output_;
};

// Expected terminal bytes for program output: the terminal turns "\n" into
// "\r\n".
std::string on_terminal(const std::string& text);

}  // namespace zep::test
