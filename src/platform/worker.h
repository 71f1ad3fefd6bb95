// A thread that works beside the main one and never takes its signals:
// every signal is blocked in it from its first instruction, and it unblocks
// the crash signals (SEGV, BUS, FPE, ILL, TRAP, SYS) itself before its
// work, so that the main thread's handlers, which put the terminal back,
// run where they were written to; the crash signals it takes on an
// alternate stack of its own. Its creator's mask is never loosened.
#pragma once

#include <functional>
#include <thread>

namespace zep {

std::thread start_worker(std::function<void()> work);

}  // namespace zep
