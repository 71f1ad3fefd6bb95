// The copy in large requests held to the block-by-block rule in-process,
// over fake files with faults at chosen bytes: both must say the same,
// return the same, leave the same bytes and the input where it was left,
// hand on the same checked bytes, and neither may read a byte twice. Runs
// in the Windows unit tests too.
#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/capture.h"
#include "support/copy_outcome.h"
#include "support/fake_file.h"
#include "transfer/copy_blocks.h"

namespace zep {
namespace {

using test::FakeFaults;
using test::FakeFile;

std::string bytes_of(std::int64_t size, unsigned seed) {
    std::string s(static_cast<std::size_t>(size), '\0');
    std::uint32_t x = seed * 2654435761u + 1;
    for (char& c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

struct Case {
    std::int64_t in_at = 19;     // where the copy's data starts in the input
    std::int64_t count = 0;      // bytes to copy
    std::int64_t available = 0;  // data bytes the input holds from `in_at`
    std::int64_t out_at = 19;    // bytes the output holds before the copy
    FakeFaults in_faults;        // positions in the input file
    FakeFaults out_faults;       // positions in the output file
    std::int64_t request = 1 << 19;
};

std::string describe(const Case& c) {
    std::ostringstream s;
    const auto opt = [](const std::optional<std::int64_t>& v) {
        return v ? std::to_string(*v) : std::string("-");
    };
    s << "in_at " << c.in_at << " count " << c.count << " available " << c.available << " out_at "
      << c.out_at << " read_fails_at " << opt(c.in_faults.read_fails_at) << " write_fails_at "
      << opt(c.out_faults.write_fails_at) << " takes_part " << c.out_faults.write_takes_part
      << " moves_at " << opt(c.out_faults.position_moves_at) << " regular " << c.out_faults.regular
      << " request " << c.request;
    return s.str();
}

class Recorded final : public CheckedBytesSink {
  public:
    void take(std::span<const char> bytes) override { all.append(bytes.data(), bytes.size()); }
    std::string all;
};

// A sink that lends its buffers, as the hashing threads do: each one lent
// holds stale bytes, so that a copy that counted on what it left there
// hands on something else.
class Lending final : public CheckedBytesSink {
  public:
    void take(std::span<const char> bytes) override { all.append(bytes.data(), bytes.size()); }
    char* lend(std::size_t size, std::size_t slots) override {
        EXPECT_FALSE(lent_) << "lent twice without a hand";
        EXPECT_GE(slots, 1u);
        std::string& buffer = ring_[turn_++ % ring_.size()];
        buffer.assign(size, '\xEE');
        lent_ = &buffer;
        return buffer.data();
    }
    void hand(std::size_t count) override {
        ASSERT_NE(lent_, nullptr) << "handed without a lend";
        ASSERT_LE(count, lent_->size());
        all.append(lent_->data(), count);
        lent_ = nullptr;
    }
    bool holds_a_buffer() const { return lent_ != nullptr; }
    std::string all;

  private:
    std::array<std::string, 2> ring_;
    std::size_t turn_ = 0;
    std::string* lent_ = nullptr;
};

// How the copy hands on what it checked.
enum class Sink { copied, lent, none };

using Outcome = test::CopyOutcome;
using test::CopyFunction;

Outcome run(CopyFunction copy, const Case& c, TransferBuffer& array, Sink sink = Sink::copied) {
    FakeFile in(bytes_of(c.in_at + c.available, 7), c.in_faults);
    in.seek_to(c.in_at);
    FakeFile out(bytes_of(c.out_at, 99), c.out_faults);
    out.seek_to(c.out_at);
    out.request = c.request;
    Recorded copied;
    Lending lent;
    CheckedBytesSink* const checked = sink == Sink::copied ? static_cast<CheckedBytesSink*>(&copied)
                                      : sink == Sink::lent ? &lent
                                                           : nullptr;
    Outcome outcome;
    outcome.fault = copy(in, out, c.count, c.out_at + c.count, array, checked, {});
    EXPECT_FALSE(lent.holds_a_buffer()) << "a buffer was never handed back";
    outcome.written = out.bytes();
    outcome.in_offset = in.offset();
    outcome.in_failed = in.failed();
    outcome.checked = sink == Sink::lent ? lent.all : copied.all;
    outcome.read_twice = in.read_twice();
    return outcome;
}

// The copy with checked bytes asked for, and without: both against the
// rule.
void expect_same(const Case& c, TransferBuffer& array) {
    SCOPED_TRACE(describe(c));
    const Outcome rule = run(copy_block_by_block, c, array);
    ASSERT_FALSE(rule.read_twice);
    for (const Sink sink : {Sink::copied, Sink::lent, Sink::none}) {
        SCOPED_TRACE(sink == Sink::copied ? "checked bytes copied"
                     : sink == Sink::lent ? "checked bytes in lent buffers"
                                          : "no checked bytes");
        Outcome large = run(COPYBLOCKS, c, array, sink);
        if (sink == Sink::none) {
            large.checked = rule.checked;
        }
        test::expect_same_outcome(large, rule);
    }
    // What was handed on is what reached the output past its old bytes.
    EXPECT_EQ(rule.checked,
              rule.written.substr(
                  std::min<std::size_t>(rule.written.size(), static_cast<std::size_t>(c.out_at)),
                  rule.checked.size()));
}

// A random case, leaning on logical and page boundaries, where faults live.
Case random_case(std::mt19937_64& rng) {
    const auto pick = [&](std::int64_t below) {
        return static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(below));
    };
    const auto near_boundary = [&](std::int64_t below) {
        const std::int64_t unit = pick(2) == 0 ? BLOCK_SIZE : kOutputPage;
        const std::int64_t at =
            (below / unit + 1 > 0 ? pick(below / unit + 1) : 0) * unit + pick(7) - 3;
        return std::clamp<std::int64_t>(at, 0, std::max<std::int64_t>(below - 1, 0));
    };
    Case c;
    c.in_at = pick(2) == 0 ? 19 : pick(5000);
    c.out_at = pick(3) == 0 ? 0 : (pick(2) == 0 ? 19 : pick(9000));
    c.count = pick(4) == 0 ? pick(70000) : near_boundary(400000) + pick(3);
    c.available = pick(3) == 0 ? near_boundary(c.count + 1) : c.count + pick(100);
    static constexpr std::int64_t kRequests[] = {4096, 8192, 12288, 65536, 1 << 19};
    c.request = kRequests[pick(5)];
    const auto in_byte = [&] {
        return c.in_at + near_boundary(std::max<std::int64_t>(c.count, 1));
    };
    const auto out_byte = [&] {
        return c.out_at + near_boundary(std::max<std::int64_t>(c.count, 1));
    };
    switch (pick(6)) {
        case 0:
            break;
        case 1:
            c.in_faults.read_fails_at = in_byte();
            break;
        case 2:
        case 3:
            c.out_faults.write_fails_at = out_byte();
            c.out_faults.write_takes_part = pick(2) == 0;
            break;
        case 4:
            c.out_faults.position_moves_at = out_byte();
            c.out_faults.moved_by = pick(2) == 0 ? 1 : -1;
            break;
        default:
            c.out_faults.write_fails_at = out_byte();
            c.in_faults.read_fails_at = in_byte();
            break;
    }
    c.out_faults.regular = pick(12) != 0;
    return c;
}

TEST(FakeDifferential, SeededCasesLeaveWhatTheRuleLeaves) {
    const auto array = std::make_unique_for_overwrite<TransferBuffer>();
    for (std::uint64_t seed = 1; seed <= 600; ++seed) {
        std::mt19937_64 rng(seed);
        SCOPED_TRACE("seed " + std::to_string(seed));
        expect_same(random_case(rng), *array);
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
}

// Faults the fixed seeds never drew turn up here; the seed is printed so
// that a case found can be kept as a fixed row below.
TEST(FakeDifferential, FreshCasesLeaveWhatTheRuleLeaves) {
    const auto array = std::make_unique_for_overwrite<TransferBuffer>();
    const std::uint64_t base = std::random_device{}();
    for (std::uint64_t k = 0; k < 200; ++k) {
        std::mt19937_64 rng(base + k);
        SCOPED_TRACE("fresh seed " + std::to_string(base + k));
        expect_same(random_case(rng), *array);
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
}

Case fixed(std::int64_t count, std::int64_t available) {
    Case c;
    c.count = count;
    c.available = available;
    return c;
}

TEST(FakeDifferential, FixedRowsAtTheHardPlaces) {
    const auto array = std::make_unique_for_overwrite<TransferBuffer>();
    // Each request of 512 KiB ends inside a logical block.
    Case part = fixed(600000, 600000);
    part.out_faults.write_fails_at = 19 + 3 * BLOCK_SIZE + 5;
    expect_same(part, *array);
    Case nothing = part;
    nothing.out_faults.write_takes_part = false;
    expect_same(nothing, *array);
    // The write fault lies in the block the input ends in: the rule reads
    // that block short and writes none of it.
    Case ends = fixed(5 * BLOCK_SIZE, 4 * BLOCK_SIZE + 100);
    ends.out_faults.write_fails_at = 19 + 4 * BLOCK_SIZE + 50;
    expect_same(ends, *array);
    // The write fault lies in a block the buffer holds whole, before the
    // input's end: the input goes back to where the rule stopped reading.
    Case before_end = fixed(40 * BLOCK_SIZE, 30 * BLOCK_SIZE);
    before_end.out_faults.write_fails_at = 19 + 2 * BLOCK_SIZE + 1;
    expect_same(before_end, *array);
    // Found by a fresh seed: the last request holds the failing block and
    // the one-byte block after it, and the input's fault lies past both.
    Case past = fixed(5 * BLOCK_SIZE + 1, 5 * BLOCK_SIZE + 44);
    past.in_at = 282;
    past.out_at = 0;
    past.request = 65536;
    past.in_faults.read_fails_at = 164117;
    past.out_faults.write_fails_at = 163833;
    expect_same(past, *array);
    Case read_error = fixed(20 * BLOCK_SIZE, 20 * BLOCK_SIZE);
    read_error.in_faults.read_fails_at = 19 + 7 * BLOCK_SIZE + 3;
    expect_same(read_error, *array);
    Case moved = fixed(20 * BLOCK_SIZE, 20 * BLOCK_SIZE);
    moved.out_faults.position_moves_at = 19 + 9 * BLOCK_SIZE;
    expect_same(moved, *array);
}

struct Single {
    CopyFault fault;
    std::string written;
    int writes;
};

Single copy_once(const Case& c) {
    FakeFile in(bytes_of(c.in_at + c.available, 7), c.in_faults);
    in.seek_to(c.in_at);
    FakeFile out(std::string(static_cast<std::size_t>(c.out_at), 'H'));
    out.seek_to(c.out_at);
    out.set_faults(c.out_faults);
    out.request = c.request;
    const auto array = std::make_unique_for_overwrite<TransferBuffer>();
    Single single{};
    single.fault = COPYBLOCKS(in, out, c.count, c.out_at + c.count, *array);
    single.written = out.bytes();
    single.writes = out.writes();
    return single;
}

// A step of the fall-back that fails cannot leave what the rule would: the block
// at the last checked boundary is reported with the position -1.
TEST(FakeCopy, AFailedFallBackStepReportsItsBlockAtMinusOne) {
    for (const bool truncate : {true, false}) {
        // Requests of a page: the one that fails starts past block 4's start.
        Case c = fixed(10 * BLOCK_SIZE, 10 * BLOCK_SIZE);
        c.request = kOutputPage;
        c.out_faults.write_fails_at = 19 + 4 * BLOCK_SIZE + 5000;
        (truncate ? c.out_faults.truncate_fails : c.out_faults.seek_fails) = true;
        const Single single = copy_once(c);
        EXPECT_EQ(single.fault, test::position_fault(-1, 19 + 5 * BLOCK_SIZE));
    }
}

// Into an ordinary file that stands where it must, the copy goes in large
// requests, not block by block.
TEST(FakeCopy, AnOrdinaryOutputIsWrittenInLargeRequests) {
    Case c = fixed(3 << 20, 3 << 20);
    c.out_at = 0;
    const Single single = copy_once(c);
    EXPECT_EQ(single.fault, CopyFault{});
    EXPECT_EQ(single.writes, 6);
    EXPECT_TRUE(single.written == bytes_of(19 + (3 << 20), 7).substr(19));
}

}  // namespace
}  // namespace zep
