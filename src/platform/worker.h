// A thread that works beside the main one and never takes its signals:
// every signal but the crash signals (SEGV, BUS, FPE, ILL, TRAP, SYS) is
// blocked in it from its first instruction, so that the main thread's
// handlers, which put the terminal back, run where they were written to;
// the crash signals it takes on an alternate stack of its own.
#pragma once

#include <functional>
#include <thread>

namespace zep {

std::thread start_worker(std::function<void()> work);

}  // namespace zep
