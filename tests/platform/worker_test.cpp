#include "platform/worker.h"

#include <pthread.h>
#include <signal.h>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace zep
