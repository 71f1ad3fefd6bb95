#include "platform/worker.h"

namespace zep {

// Console control events come on a thread of their own on Windows: a worker
// has nothing to block.
std::thread start_worker(std::function<void()> work) {
    return std::thread(std::move(work));
}

}  // namespace zep
