// One read of several files at once, a stripe of each in turn, so that no
// file is ever held whole: the stripes' data combined into each output's
// stripe, which goes to that output's file where it has one, and every
// file, read or written, hashed whole on the hashing threads meanwhile.
//
// A stripe is read into a buffer lent by the hashing ring and handed on as
// it stands, and each output's stripe is combined in a buffer the ring
// holds for it, then written and handed on from there: no byte is copied
// again on its way to the threads. The threads write the combined stripes
// too, each output's on the one thread that hashes it, so that the reading
// thread only reads and combines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/sha256.h"
#include "transfer/copy_blocks.h"
#include "transfer/hash_worker.h"

namespace zep {

// How the stripes make an output's stripe: `bytes` of source `source` are
// combined into output `output`'s stripe, which starts all zero.
class StripeCode {
  public:
    StripeCode() = default;
    virtual ~StripeCode() = default;
    StripeCode(const StripeCode&) = delete;
    StripeCode& operator=(const StripeCode&) = delete;
    virtual void combine(std::span<char> into, std::span<const char> bytes, std::size_t source,
                         std::size_t output) const = 0;
    // The same into every output's stripe at once (`into`, by output, each
    // holding as many bytes); a code that can read the bytes once for all
    // of them does.
    virtual void combine_all(std::span<char* const> into, std::span<const char> bytes,
                             std::size_t source) const {
        for (std::size_t output = 0; output < into.size(); ++output) {
            combine({into[output], bytes.size()}, bytes, source, output);
        }
    }
};

// The XOR of every source, the same for every output.
class XorCode final : public StripeCode {
  public:
    void combine(std::span<char> into, std::span<const char> bytes, std::size_t source,
                 std::size_t output) const override;
};

// One file the pass reads: `data` bytes after its head combined, and its
// whole length hashed into `digest`.
struct StripeSource {
    FilePtr file;
    std::int64_t data = 0;
    std::string head;
    Sha256 digest;
    bool failed = false;  // it ended or failed before its data did
    int error = 0;
};

// What the pass writes: `head`, then `data` bytes of the combination, then
// a tail given at the end; `file` may be null, for one only hashed. A file
// that carries its own digest (`self`) ends in the digest of all before it,
// taken from the same stream as the digest of the whole.
struct StripeOutput {
    OpenFile* file = nullptr;
    std::string head;
    std::int64_t data = 0;
    bool self = false;
};

// The threads a pass over `files` files, read or written, hashes them on:
// one a file, as many as the machine has cores beside the reading thread,
// within 2 to HashWorker::kMaxLanes.
std::size_t hash_lanes(std::size_t files);

class StripePass {
  public:
    // Stripes of `stripe` bytes; the ring lends `slots` buffers of it.
    StripePass(const StripeCode& code, std::int64_t stripe, std::size_t slots);

    // A file to read, standing after its `head` (its bytes hashed first).
    StripeSource& add(FilePtr file, std::string_view head, std::int64_t data);
    // An output, numbered in the order given.
    void write_to(StripeOutput output);
    // What the run will read, heads aside: the total its progress counts.
    std::int64_t to_read() const;

    // Reads `data_size` bytes of data from every file, then the rest of
    // each, telling `advanced` of every byte read: the stripes end
    // together, so no file's share means much alone.
    void run(std::int64_t data_size, const CopyAdvanced& advanced);

    // After the run: `tail` after output `which`'s data and, where it
    // carries its own digest, that digest. Returns the output's digest.
    Digest finish(std::size_t which, std::string tail);
    // Whether output `which` holds all it should.
    bool written(std::size_t which) const;

  private:
    struct Output {
        StripeOutput given;
        Sha256 digest;
        std::int64_t tail = 0;
    };

    void hash_into(Sha256* digest, std::size_t lane_turn);
    void hash_output(Output& output, std::size_t lane_turn);
    void read_stripe(StripeSource& source, std::size_t which, std::int64_t at, std::size_t size);
    void write_stripe(std::size_t which, std::int64_t at, std::size_t size);
    void hash_the_rest(StripeSource& source, std::size_t which);
    void advance(std::size_t bytes);
    std::int64_t stripe_size() const { return static_cast<std::int64_t>(stripe_); }

    const StripeCode& code_;
    const std::size_t stripe_;
    const std::size_t slots_;
    std::vector<std::unique_ptr<StripeSource>> sources_;
    std::vector<std::unique_ptr<Output>> outputs_;
    std::vector<char*> combined_;  // each output's stripe, held by the ring
    std::size_t held_turn_ = 0;    // which of its two held buffers
    const CopyAdvanced* advanced_ = nullptr;
    std::int64_t read_ = 0;
    // Last: its threads are done with the digests before they go. Made
    // by run(), once the files are known.
    std::optional<HashWorker> worker_;
};

}  // namespace zep
