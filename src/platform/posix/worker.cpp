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
    // A new thread starts with its creator's mask: everything blocked while
    // it is made, it can take no signal before it could block one itself,
    // and the creator's own mask is never loosened meanwhile (a crash signal
    // the creator holds back must not reach it during the creation).
    sigset_t all;
    sigfillset(&all);
    sigset_t before;
    (void)::pthread_sigmask(SIG_SETMASK, &all, &before);
    std::thread thread([work = std::move(work)] {
        sigset_t crashes;
        sigemptyset(&crashes);
        for (const int sig : kCrashSignals) {
            sigaddset(&crashes, sig);
        }
        (void)::pthread_sigmask(SIG_UNBLOCK, &crashes, nullptr);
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
