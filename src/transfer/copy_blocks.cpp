#include "transfer/copy_blocks.h"

#include <algorithm>
#include <cstring>

namespace zep {

namespace {

CopyFault position_fault(std::int64_t reported, std::int64_t expected) {
    return {.what = CopyFault::What::position, .reported = reported, .expected = expected};
}

constexpr CopyFault kReadFault{.what = CopyFault::What::read};

// Start of the logical block that holds data byte `at`.
std::int64_t block_start(std::int64_t at) {
    return at / BLOCK_SIZE * BLOCK_SIZE;
}

std::size_t as_size(std::int64_t count) {
    return static_cast<std::size_t>(count);
}

// What one copy is about, for both of its ways.
struct Copy {
    File& in;
    File& out;
    std::int64_t total;
    std::int64_t expected_end;
    TransferBuffer& array;
    CheckedBytesSink* checked;
    const CopyAdvanced& advanced;

    void advance(std::int64_t done) const {
        if (advanced) {
            advanced(done);
        }
    }
};

// The rule: a read, a write and a position check per logical block, from
// data byte `from` on. The first `pending` bytes of the buffer were read
// from the input already (by the large requests, up to where they met an
// anomaly) and are taken before the input is read again.
class BlockLoop {
  public:
    explicit BlockLoop(const Copy& copy) : c_(copy) {}

    CopyFault run(std::int64_t from, std::size_t pending) {
        pending_ = pending;
        const CopyFault result = loop(c_.total - from);
        // A stop in a block that came wholly from the buffer: the input
        // stands past it, and may have met its end or a fault there, where
        // the rule alone would have read no further than that block.
        if (result.failed() && last_from_buffer_) {
            (void)c_.in.seek_to(c_.in.offset() - static_cast<std::int64_t>(pending_ - used_));
        }
        return result;
    }

  private:
    CopyFault loop(std::int64_t left) {
        char* const data = c_.array.data();
        // The test comes after the pass: a count of 0 still checks the
        // position.
        do {
            // A full block, or the rest; a negative rest reads nothing and
            // so fails the count check.
            const std::int64_t asked = left >= BLOCK_SIZE ? BLOCK_SIZE : left;
            const std::size_t request = asked > 0 ? as_size(asked) : 0;
            const char* block = data + used_;
            std::size_t got = request;
            last_from_buffer_ = request > 0 && pending_ - used_ >= request;
            if (last_from_buffer_) {
                used_ += request;
            } else {
                const std::size_t have = pending_ - used_;
                std::memmove(data, data + used_, have);
                used_ = pending_;
                block = data;
                got = have + c_.in.read(data + have, request - have);
            }
            if (static_cast<std::int64_t>(got) != asked) {
                return kReadFault;
            }
            left -= asked;
            c_.out.write(block, got);
            const std::int64_t position = c_.out.write_position();
            if (position != c_.expected_end - left) {
                return position_fault(position, c_.expected_end - left);
            }
            if (c_.checked != nullptr) {
                c_.checked->take({block, got});
            }
            c_.advance(c_.total - left);
        } while (left > 0);
        return {};
    }

    const Copy& c_;
    std::size_t pending_ = 0;
    std::size_t used_ = 0;
    bool last_from_buffer_ = false;
};

// The same copy in large requests, into an ordinary file that stands where
// it must from an input that can be sought. Positions in the data count
// from the copy's start: `done_` bytes are written and checked; `checked_`
// is the last logical boundary before them (or the end), and the bytes
// from there to `done_` are kept at the head of the request buffer. At any
// anomaly the output is cut back to `checked_` and the rule finishes from
// there, with every byte already read taken from the buffer, so that
// nothing is read twice and a source rewritten meanwhile is never mixed.
//
// Where the checked bytes go to a sink that lends buffers (the hashing
// threads), each request is read into a lent buffer and handed on as it
// stands: the copy never waits for a copy of its bytes, only for a free
// buffer. Otherwise the operation's own buffer serves every request.
class Requests {
  public:
    explicit Requests(const Copy& copy) : c_(copy), out_at_(copy.expected_end - copy.total) {}

    CopyFault run() {
        char* data = first_buffer();
        while (done_ < c_.total) {
            const auto kept = as_size(done_ - checked_);
            // Up to the output's next page boundary first, then whole pages.
            const std::int64_t misalignment = (out_at_ + done_) % kOutputPage;
            const std::int64_t request = std::min(
                c_.total - done_, misalignment != 0 ? kOutputPage - misalignment : request_);
            const std::size_t got = c_.in.read(data + kept, as_size(request));
            if (static_cast<std::int64_t>(got) < request) {
                return fall_back(data, kept + got);
            }
            c_.out.write(data + kept, got);
            if (c_.out.write_position() != out_at_ + done_ + request) {
                return fall_back(data, kept + got);
            }
            done_ += request;
            data = pass_checked(data);
            // The clock is read once a request, not once a logical block.
            c_.advance(done_);
        }
        return {};
    }

  private:
    std::size_t buffer_size() const { return as_size(request_ + kKeptRoom); }

    char* first_buffer() {
        char* lent =
            c_.checked != nullptr ? c_.checked->lend(buffer_size(), as_size(rule_.slots)) : nullptr;
        lending_ = lent != nullptr;
        return lending_ ? lent : c_.array.data();
    }

    // Hands on the bytes whose logical blocks are complete, and keeps the
    // rest of the last one at the head of the buffer the next request is
    // read into, which it returns.
    char* pass_checked(char* data) {
        const std::int64_t boundary = done_ == c_.total ? done_ : block_start(done_);
        const auto passed = as_size(boundary - checked_);
        const auto rest = as_size(done_ - boundary);
        checked_ = boundary;
        if (!lending_) {
            if (c_.checked != nullptr && passed > 0) {
                c_.checked->take({data, passed});
            }
            std::memmove(data, data + passed, rest);
            return data;
        }
        // A request within one logical block hands nothing on: the next one
        // goes on in the same buffer.
        if (passed == 0) {
            return data;
        }
        c_.checked->hand(passed);
        if (done_ == c_.total) {
            return nullptr;
        }
        char* const next = c_.checked->lend(buffer_size(), as_size(rule_.slots));
        std::memcpy(next, data + passed, rest);
        return next;
    }

    // The rule takes over from the last checked boundary, with the
    // `pending` bytes at the head of `data` that were read from there on.
    // It works in the operation's own buffer, since it hands on by copy.
    CopyFault fall_back(const char* data, std::size_t pending) {
        if (lending_) {
            std::memcpy(c_.array.data(), data, pending);
            c_.checked->hand(0);
        }
        if (!c_.out.truncate_to(out_at_ + checked_) || !c_.out.seek_to(out_at_ + checked_)) {
            return failed_step();
        }
        return BlockLoop(c_).run(checked_, pending);
    }

    // A step of the fall-back itself failed: the block at the boundary is
    // reported as a failed position.
    CopyFault failed_step() const {
        return position_fault(-1, out_at_ + std::min(checked_ + BLOCK_SIZE, c_.total));
    }

    const Copy& c_;
    const std::int64_t out_at_;
    // Asked of the output's file system once (a system call), not per request.
    const CopyRule rule_ = c_.out.copy_rule();
    const std::int64_t request_ = std::min(rule_.request, kLargestRequest);
    std::int64_t done_ = 0;
    std::int64_t checked_ = 0;
    bool lending_ = false;
};

}  // namespace

CopyFault copy_block_by_block(File& in, File& out, std::int64_t left, std::int64_t expected_end,
                              TransferBuffer& array, CheckedBytesSink* checked,
                              const CopyAdvanced& advanced) {
    const Copy copy{in, out, left, expected_end, array, checked, advanced};
    return BlockLoop(copy).run(0, 0);
}

CopyFault COPYBLOCKS(File& in, File& out, std::int64_t left, std::int64_t expected_end,
                     TransferBuffer& array, CheckedBytesSink* checked,
                     const CopyAdvanced& advanced) {
    const Copy copy{in, out, left, expected_end, array, checked, advanced};
    const bool in_can_seek = !in.failed() && in.offset() >= 0;
    if (left <= 0 || !in_can_seek || !out.is_regular() ||
        out.write_position() != expected_end - left) {
        return BlockLoop(copy).run(0, 0);
    }
    return Requests(copy).run();
}

}  // namespace zep
