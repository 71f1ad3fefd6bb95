#include "platform/worker.h"

#include <pthread.h>
#include <signal.h>

#include <memory>

namespace zep {

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
constexpr std::size_t kStackSize = std::size_t{64} << 10;

}  // namespace

std::thread start_worker(std::function<void()> work) {
    // A new thread starts with its creator's mask: blocked before it starts,
    // it can take no signal before it could block one itself.
    sigset_t quiet;
    sigfillset(&quiet);
    for (const int sig : kCrashSignals) {
        sigdelset(&quiet, sig);
    }
    sigset_t before;
    (void)::pthread_sigmask(SIG_SETMASK, &quiet, &before);
    std::thread thread([work = std::move(work)] {
        const auto stack = std::make_unique<char[]>(kStackSize);
        stack_t alternate{};
        alternate.ss_sp = stack.get();
        alternate.ss_size = kStackSize;
        (void)::sigaltstack(&alternate, nullptr);
        work();
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        (void)::sigaltstack(&off, nullptr);
    });
    (void)::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return thread;
}

}  // namespace zep
