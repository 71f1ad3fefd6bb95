// Standard output into a pipe, as a script reads it: each line arrives as
// it happens, not at the end of the run.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_zep.h"
#include "support/temp_dir.h"

extern char** environ;

namespace zep::test {
namespace {

using namespace std::chrono_literals;

// Reads `fd` until `wanted` has arrived, the pipe ends, or the deadline.
bool read_until(int fd, std::string& got, const std::string& wanted) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (got.find(wanted) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        struct pollfd ready = {fd, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0) {
            continue;
        }
        char buf[4096];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) {
            break;
        }
        got.append(buf, static_cast<std::size_t>(n));
    }
    return got.find(wanted) != std::string::npos;
}

TEST(OutputIntoAPipe, ShowsAChunksLineWhileThatChunkIsCopied) {
    TempDir dir;
    write_file(dir / "DATA.BIN", pattern(300000));
    // Every read of the source waits while "hold" is there, so the copy of
    // chunk 00 cannot end before the test has looked.
    write_file(dir / "hold", "");
    const std::string shim = "LD_PRELOAD=" ZEP_IO_SHIM;
    const std::string slow = "ZEP_TEST_SLOW_READS=600000";
    const std::string hold = "ZEP_TEST_SLOW_WHILE=" + dir / "hold";
    const std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0";
    // These in place of any the test runs with (a sanitizer build's own
    // ASAN_OPTIONS, say), since the first of a name is the one read.
    const std::string* extras[] = {&shim, &slow, &hold, &asan};
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        const bool replaced = std::any_of(std::begin(extras), std::end(extras), [&](auto* extra) {
            return entry.substr(0, entry.find('=')) == extra->substr(0, extra->find('='));
        });
        if (!replaced) {
            env.push_back(*e);
        }
    }
    for (const std::string* extra : extras) {
        env.push_back(const_cast<char*>(extra->c_str()));
    }
    env.push_back(nullptr);
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
    std::string binary = ZEP_BINARY;
    std::vector<std::string> args = {binary, "c", "DATA.BIN", "100000"};
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), env.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);

    std::string got;
    const bool seen = read_until(out[0], got, "OUTFILENAME:\tDATA0000.ZEP\tTARGETSIZE:\t100000");
    ::unlink((dir / "hold").c_str());
    EXPECT_TRUE(seen) << "nothing yet but: " << got;
    EXPECT_EQ(got.find("DATA0001.ZEP"), std::string::npos) << got;
    read_until(out[0], got, "byte for byte.");
    ::close(out[0]);
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace zep::test
