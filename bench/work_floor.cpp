// The floor of the checksummed copy: exactly the work a cut or a paste with
// checksums must do, in the best arrangement found, and nothing else. One
// thread reads each request into a ring of buffers and writes it from
// there; two more threads take every buffer as it stands and hash it, one
// into each chunk's digest, one into the original's, with the same OpenSSL
// calls ZEP makes (SHA256_Init, SHA256_Update, SHA256_Final). The threads
// meet on atomic counters only (C++20 wait and notify), never on a lock.
//
//   work_floor cut SOURCE PER PREFIX
//       chunks PREFIX00, PREFIX01, ...: a 19-byte header of zeros, then PER
//       bytes of SOURCE; every chunk hashed whole, and SOURCE's bytes
//   work_floor paste OUT CHUNK...
//       OUT made of each chunk's bytes after its header; every chunk hashed
//       whole, and OUT's bytes
//
// The request size and the ring's buffers come from WORK_FLOOR_REQUEST and
// WORK_FLOOR_SLOTS (512 KiB and 4 by default). With WORK_FLOOR_DRAIN=1 the
// paste waits at the end of every chunk until both threads have hashed it,
// as ZEP's paste must: a chunk's verdict comes before anything of the next.
// WORK_FLOOR_APART=1 is for diagnosis only: the hashing threads hash
// buffers of their own instead of the copy's, the same number of bytes at
// the same moments, so the digests are wrong and the run shows what it
// costs the copy that other cores read its buffers. It prints each
// chunk's digest, then the original's, so that a run can be checked
// against ZEP's companion.
//
// ZEP's own calls are the plain ones OpenSSL 3 marks deprecated and keeps.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <fcntl.h>
#include <openssl/sha.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kHeader = 19;

[[noreturn]] void die(const char* what) {
    std::perror(what);
    std::exit(1);
}

std::size_t from_environment(const char* name, std::size_t otherwise) {
    const char* value = std::getenv(name);
    return value != nullptr ? static_cast<std::size_t>(std::atoll(value)) : otherwise;
}

// What the reading thread hands on: bytes (a header goes to the chunk's
// digest alone), the end of a chunk, or the end of the run.
struct Slot {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
    bool original = true;  // the bytes belong to the original's stream too
    bool chunk_ends = false;
    bool run_ends = false;
};

std::string hex(SHA256_CTX& context) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256_Final(digest, &context);
    std::string text;
    for (const unsigned char byte : digest) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", byte);
        text += two;
    }
    return text;
}

void wait_past(const std::atomic<std::uint64_t>& counter, std::uint64_t at_least) {
    for (std::uint64_t seen = counter.load(std::memory_order_acquire); seen < at_least;
         seen = counter.load(std::memory_order_acquire)) {
        counter.wait(seen, std::memory_order_acquire);
    }
}

class Ring {
  public:
    Ring(std::size_t request, std::size_t slots) : request_(request), slots_(slots) {
        for (Slot& slot : slots_) {
            slot.bytes = std::make_unique_for_overwrite<char[]>(request);
        }
    }

    // The next slot to fill, once both threads are done with it.
    Slot& next() {
        const std::uint64_t turn = handed_.load(std::memory_order_relaxed);
        if (turn >= slots_.size()) {
            wait_past(chunk_done_, turn - slots_.size() + 1);
            wait_past(original_done_, turn - slots_.size() + 1);
        }
        Slot& slot = slots_[turn % slots_.size()];
        slot.size = 0;
        slot.original = true;
        slot.chunk_ends = false;
        slot.run_ends = false;
        return slot;
    }

    void hand() {
        handed_.fetch_add(1, std::memory_order_release);
        handed_.notify_all();
    }

    // Until both threads have hashed everything handed so far.
    void drain() {
        const std::uint64_t handed = handed_.load(std::memory_order_relaxed);
        wait_past(chunk_done_, handed);
        wait_past(original_done_, handed);
    }

    void mark(bool chunk_ends) {
        Slot& slot = next();
        (chunk_ends ? slot.chunk_ends : slot.run_ends) = true;
        hand();
    }

    // One hashing thread: the chunks' digests, or the original's. Apart,
    // it hashes a buffer of its own of the same size instead of the copy's.
    void hash(bool chunks, bool apart, std::vector<std::string>& digests) {
        std::atomic<std::uint64_t>& done = chunks ? chunk_done_ : original_done_;
        const std::unique_ptr<char[]> own =
            apart ? std::make_unique<char[]>(request_) : std::unique_ptr<char[]>();
        SHA256_CTX context;
        SHA256_Init(&context);
        for (std::uint64_t turn = 0;; ++turn) {
            wait_past(handed_, turn + 1);
            const Slot& slot = slots_[turn % slots_.size()];
            const bool run_ends = slot.run_ends;
            if (run_ends && !chunks) {
                digests.push_back(hex(context));
            } else if (slot.chunk_ends && chunks) {
                digests.push_back(hex(context));
                SHA256_Init(&context);
            } else if (slot.size > 0 && (chunks || slot.original)) {
                SHA256_Update(&context, apart ? own.get() : slot.bytes.get(), slot.size);
            }
            done.fetch_add(1, std::memory_order_release);
            done.notify_one();
            if (run_ends) {
                return;
            }
        }
    }

  private:
    std::size_t request_;
    std::vector<Slot> slots_;
    // Each counter on a cache line of its own: one thread writes it, the
    // others only read it.
    alignas(64) std::atomic<std::uint64_t> handed_{0};
    alignas(64) std::atomic<std::uint64_t> chunk_done_{0};
    alignas(64) std::atomic<std::uint64_t> original_done_{0};
};

void write_all(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(fd, bytes, size);
        if (put <= 0) {
            die("write");
        }
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
}

// Copies `count` bytes of `in` to `out`, which stands at `out_at`, through
// the ring: up to the output's next page boundary first, then whole pages,
// as ZEP does (a 19-byte header leaves every request across two pages
// otherwise, which tmpfs pays for).
void copy(Ring& ring, std::size_t request, int in, int out, std::uint64_t count, bool* ended,
          std::uint64_t* out_at) {
    constexpr std::uint64_t kPage = 4096;
    for (std::uint64_t done = 0; done < count;) {
        Slot& slot = ring.next();
        const std::uint64_t misaligned = *out_at % kPage;
        const std::size_t want = static_cast<std::size_t>(
            std::min<std::uint64_t>(misaligned != 0 ? kPage - misaligned : request, count - done));
        const ssize_t got = ::read(in, slot.bytes.get(), want);
        if (got < 0) {
            die("read");
        }
        if (got == 0) {
            *ended = true;
            return;
        }
        write_all(out, slot.bytes.get(), static_cast<std::size_t>(got));
        slot.size = static_cast<std::size_t>(got);
        ring.hand();
        done += static_cast<std::uint64_t>(got);
        *out_at += static_cast<std::uint64_t>(got);
    }
}

void cut(Ring& ring, std::size_t request, const char* source, std::uint64_t per,
         const char* prefix) {
    const int in = ::open(source, O_RDONLY);
    if (in < 0) {
        die(source);
    }
    bool ended = false;
    for (int k = 0; !ended; ++k) {
        char first;
        if (::pread(in, &first, 1, ::lseek(in, 0, SEEK_CUR)) != 1) {
            break;
        }
        const std::string name = std::string(prefix) + (k < 10 ? "0" : "") + std::to_string(k);
        const int out = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (out < 0) {
            die(name.c_str());
        }
        Slot& header = ring.next();
        std::memset(header.bytes.get(), 0, kHeader);
        write_all(out, header.bytes.get(), kHeader);
        header.size = kHeader;
        header.original = false;
        ring.hand();
        std::uint64_t out_at = kHeader;
        copy(ring, request, in, out, per, &ended, &out_at);
        ring.mark(true);
        if (::close(out) != 0) {
            die("close");
        }
    }
    ::close(in);
}

void paste(Ring& ring, std::size_t request, bool drain, const char* target, int count,
           char** chunks) {
    const int out = ::open(target, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (out < 0) {
        die(target);
    }
    std::uint64_t out_at = 0;
    for (int k = 0; k < count; ++k) {
        const int in = ::open(chunks[k], O_RDONLY);
        if (in < 0) {
            die(chunks[k]);
        }
        Slot& header = ring.next();
        if (::read(in, header.bytes.get(), kHeader) != static_cast<ssize_t>(kHeader)) {
            die(chunks[k]);
        }
        header.size = kHeader;
        header.original = false;
        ring.hand();
        bool ended = false;
        copy(ring, request, in, out, UINT64_MAX, &ended, &out_at);
        ring.mark(true);
        if (drain) {
            ring.drain();
        }
        ::close(in);
    }
    if (::close(out) != 0) {
        die("close");
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t request = from_environment("WORK_FLOOR_REQUEST", std::size_t{512} << 10);
    const std::size_t slots = from_environment("WORK_FLOOR_SLOTS", 4);
    const bool drain = from_environment("WORK_FLOOR_DRAIN", 0) != 0;
    const bool apart = from_environment("WORK_FLOOR_APART", 0) != 0;
    const bool cutting = argc == 5 && std::strcmp(argv[1], "cut") == 0;
    const bool pasting = argc >= 4 && std::strcmp(argv[1], "paste") == 0;
    if ((!cutting && !pasting) || request == 0 || slots < 2) {
        std::fprintf(stderr, "usage: work_floor cut SOURCE PER PREFIX | paste OUT CHUNK...\n");
        return 2;
    }
    Ring ring(request, slots);
    std::vector<std::string> chunk_digests;
    std::vector<std::string> original_digest;
    std::thread chunk_thread([&] { ring.hash(true, apart, chunk_digests); });
    std::thread original_thread([&] { ring.hash(false, apart, original_digest); });
    if (cutting) {
        cut(ring, request, argv[2], std::strtoull(argv[3], nullptr, 10), argv[4]);
    } else {
        paste(ring, request, drain, argv[2], argc - 3, argv + 3);
    }
    ring.mark(false);
    chunk_thread.join();
    original_thread.join();
    for (const std::string& digest : chunk_digests) {
        std::printf("%s chunk\n", digest.c_str());
    }
    std::printf("%s original\n", original_digest.front().c_str());
    return 0;
}
