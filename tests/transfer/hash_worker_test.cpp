// The ring of buffers between the copy and the hashing threads: whatever
// mix of lent buffers and copied pieces arrives, and however the ring
// grows, each digest is the digest of its bytes in the order handed.
#include "transfer/hash_worker.h"

#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "support/expected.h"

namespace zep {
namespace {

Digest digest_of(const std::string& bytes) {
    Sha256 hash;
    hash.update(bytes.data(), bytes.size());
    return hash.finish();
}

TEST(HashWorker, DigestsFollowTheOrderHandedWhateverTheRing) {
    std::mt19937 rng(7);
    const std::string bytes = test::pattern(3 << 20, 5);
    Sha256 chunk;
    Sha256 original;
    std::string chunk_bytes;
    {
        HashWorker worker;
        worker.into(&chunk, &original);
        std::size_t at = 0;
        for (int turn = 0; at < bytes.size(); ++turn) {
            const std::size_t size = std::min<std::size_t>(rng() % 300000 + 1, bytes.size() - at);
            if (turn % 3 == 0) {
                worker.take({bytes.data() + at, size});
            } else {
                // The ring grows half way through.
                char* buffer = worker.lend(size + 100, turn < 20 ? 2 : 5);
                std::memcpy(buffer, bytes.data() + at, size);
                worker.hand(size);
            }
            chunk_bytes.append(bytes, at, size);
            at += size;
        }
        // A buffer given back unhanded adds nothing.
        (void)worker.lend(10, 0);
        worker.hand(0);
        worker.wait();
        EXPECT_EQ(chunk.finish(), digest_of(chunk_bytes));
    }
    EXPECT_EQ(original.finish(), digest_of(bytes));
}

TEST(HashWorker, BytesHandedIntoOneDigestStayOutOfTheOther) {
    Sha256 first;
    Sha256 second;
    {
        HashWorker worker;
        worker.into(&first);
        worker.take({"header", 6});
        worker.into(&first, &second);
        char* buffer = worker.lend(4, 3);
        std::memcpy(buffer, "data", 4);
        worker.hand(4);
        worker.wait();
    }
    EXPECT_EQ(first.finish(), digest_of("headerdata"));
    EXPECT_EQ(second.finish(), digest_of("data"));
}

}  // namespace
}  // namespace zep
