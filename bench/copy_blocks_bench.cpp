// The verified block copy alone, between two files on tmpfs, so that the
// figure is the copy loop's own cost and not the disk's.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "transfer/copy_blocks.h"

namespace {

const std::string kDir = "/dev/shm";

// Fills the file with `size` bytes of 'z' in writes of at most 1 MiB, so 64 MiB takes 64 of them.
// The size in the name keeps each size's input apart; the caller unlinks it.
std::string make_input(std::int64_t size) {
    const std::string path = kDir + "/zep-bench-in-" + std::to_string(size);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char> block(1 << 20, 'z');
    for (std::int64_t left = size; left > 0;) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(left, 1 << 20));
        // A short write aborts too, since the reported figure counts on exactly `size` bytes. A
        // failed open also ends here, as writing to descriptor -1 fails.
        if (::write(fd, block.data(), n) != static_cast<ssize_t>(n)) {
            std::abort();
        }
        left -= static_cast<std::int64_t>(n);
    }
    ::close(fd);
    return path;
}

void BM_CopyBlocks(benchmark::State& state) {
    const std::int64_t size = state.range(0);
    const std::string in_path = make_input(size);
    const std::string out_path = kDir + "/zep-bench-out";
    // Allocated once, outside the timed loop.
    auto array = std::make_unique<zep::TransferBuffer>();
    // Each pass first removes the last output, so that open_create_new finds the name free; that
    // unlink and both opens are timed with the copy.
    for (auto _ : state) {
        ::unlink(out_path.c_str());
        zep::BinaryFile in, out;
        in.open_read(in_path.c_str());
        out.open_create_new(out_path.c_str());
        if (zep::COPYBLOCKS(in, out, size, size, *array).failed()) {
            // SkipWithError does not leave the loop by itself, hence the break; the unlinks below
            // still run.
            state.SkipWithError("copy failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * size);
    ::unlink(out_path.c_str());
    ::unlink(in_path.c_str());
}

BENCHMARK(BM_CopyBlocks)->Arg(1 << 20)->Arg(64 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
