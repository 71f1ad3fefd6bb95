#include "platform/worker.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/signals.h"
#include "support/temp_dir.h"

namespace zep {
namespace {

// The handlers that put the terminal back must run on the main thread: the
// worker takes no signal but a crash of its own, on a stack of its own.
TEST(Worker, BlocksEverySignalButTheCrashesAndHasItsOwnStack) {
    sigset_t mask;
    sigemptyset(&mask);
    stack_t stack{};
    start_worker([&] {
        (void)::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
        (void)::sigaltstack(nullptr, &stack);
    }).join();
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH, SIGPIPE,
                          SIGALRM, SIGUSR1, SIGRTMIN, SIGRTMAX}) {
        EXPECT_TRUE(sigismember(&mask, sig)) << sig;
    }
    for (const int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) {
        EXPECT_FALSE(sigismember(&mask, sig)) << sig;
    }
    EXPECT_EQ(stack.ss_flags & SS_DISABLE, 0);
    EXPECT_GT(stack.ss_size, 0u);
    // The starting thread's own mask is as it was.
    sigset_t own;
    (void)::pthread_sigmask(SIG_BLOCK, nullptr, &own);
    EXPECT_FALSE(sigismember(&own, SIGINT));
}

// A crash signal sent from outside while the drawing thread blocks every
// signal around a redraw reaches the one thread that can take it, a worker.
// It must end the process only once the redraw's own erase is set, as the
// drawing thread would: the erase written is the new line's, not the old.
TEST(WorkerDeathTest, PassesACrashSignalSentFromOutsideToTheDrawingThread) {
    test::TempDir dir;
    const std::string screen = dir / "screen";
    EXPECT_EXIT(
        {
            const int fd = ::open(screen.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            SignalCleanup cleanup(fd);
            cleanup.set("[old erase]");
            sigset_t all;
            sigset_t before;
            sigfillset(&all);
            (void)::pthread_sigmask(SIG_BLOCK, &all, &before);
            // Process-directed, so any thread that has it unblocked may take
            // it; here only the worker has, and takes it before kill returns.
            start_worker([] { (void)::kill(::getpid(), SIGSEGV); }).join();
            (void)cleanup.show("[new line]", "[new erase]");
            (void)::pthread_sigmask(SIG_SETMASK, &before, nullptr);
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    EXPECT_EQ(test::read_file(screen), "[new line][new erase]");
}

}  // namespace
}  // namespace zep
