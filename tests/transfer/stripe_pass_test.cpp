/*
 * Tests the XOR routine and the striped pass that reads several files together, combines their
 * data into an output and hashes each file whole. Sources and outputs are registered first, then
 * `run` reads and `finish` completes an output, after which the digests and flags are looked at.
 * Expected bytes come from the plain byte-by-byte `xor_of`.
 */
#include "transfer/stripe_pass.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/companion_lines.h"
#include "support/expected.h"
#include "support/fake_file.h"
#include "transfer/parity.h"

namespace zep {
namespace {

using test::FakeFile;
using test::sha256_hex;

std::string hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const char c : bytes) {
        // Where char is signed, a byte such as 0xFF would be negative and index before the table.
        const auto byte = static_cast<unsigned char>(c);
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

std::string hex(const Digest& digest) {
    return hex(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

// The shorter string counts as padded with zeros, so the result is as long as the longer one.
std::string xor_of(const std::string& a, const std::string& b) {
    std::string out(std::max(a.size(), b.size()), '\0');
    for (std::size_t k = 0; k < out.size(); ++k) {
        out[k] = static_cast<char>((k < a.size() ? a[k] : 0) ^ (k < b.size() ? b[k] : 0));
    }
    return out;
}

// Short of a whole word, unaligned, and past several words: every length
// the word loop and its tail split differently.
TEST(Parity, XorsEveryByteWhateverTheLengthAndOffset) {
    for (const std::size_t length : {0u, 1u, 7u, 8u, 9u, 63u, 64u, 65u, 1000u}) {
        for (const std::size_t offset : {0u, 1u, 3u}) {
            const std::string a = test::pattern(length + offset, 3);
            const std::string b = test::pattern(length + offset, 11);
            std::string into = a;
            // Both spans start `offset` bytes in, and the untouched prefix in `expected` shows
            // that nothing before the start is written.
            xor_into(std::span<char>(into).subspan(offset),
                     std::span<const char>(b).subspan(offset));
            const std::string expected =
                a.substr(0, offset) + xor_of(a.substr(offset), b.substr(offset));
            EXPECT_EQ(into, expected) << length << " at " << offset;
        }
    }
}

TEST(Parity, LeavesWhatFollowsTheBytesAlone) {
    std::string into(20, 'x');
    const std::string bytes(5, '\x01');
    xor_into(into, bytes);
    // Only five bytes are combined: 'x' is 0x78, and 0x78 ^ 0x01 is 0x79, 'y'.
    EXPECT_EQ(into, std::string(5, 'y') + std::string(15, 'x'));
}

// Three files of which the last is short and one runs past its data, read
// in stripes smaller than any: the output holds its head, the XOR of every
// file's data padded with zeros, then its tail and its own digest; every
// digest is of the file's whole bytes.
TEST(StripePass, CombinesTheDataAndHashesEveryFileWhole) {
    const std::string head = "HEAD";
    const std::string a = head + test::pattern(1000, 1);
    const std::string b = head + test::pattern(1000, 2) + "AFTER";
    const std::string c = head + test::pattern(300, 3);
    const XorCode code;
    StripePass pass(code, 64, 4);
    std::vector<StripeSource*> read;
    for (const std::string* bytes : {&a, &b, &c}) {
        auto file = std::make_unique<FakeFile>(*bytes);
        // The head counts as already read, so the file stands just past it and the head is handed
        // to `add` for the digest.
        file->seek_to(4);
        // Gives 1000, 1000 and 300: the five bytes of "AFTER" are hashed but stay out of the XOR.
        const auto data = static_cast<std::int64_t>(std::min<std::size_t>(bytes->size() - 4, 1000));
        // The address is kept while more files are added, so sources must not move inside the
        // pass.
        read.push_back(&pass.add(std::move(file), head, data));
    }
    FakeFile out;
    pass.write_to({.file = &out, .head = "OUT!", .data = 1000, .self = true});
    // Counts what lies after each head, including the bytes past the data of the second file.
    EXPECT_EQ(pass.to_read(), 1000 + 1005 + 300);
    std::int64_t told = 0;
    pass.run(1000, [&](std::int64_t done) { told = done; });
    const Digest made = pass.finish(0, "TAIL");

    EXPECT_EQ(told, 1000 + 1005 + 300);
    // From byte 300 on, the third file adds only zeros, leaving the XOR of the first two.
    const std::string parity =
        xor_of(xor_of(a.substr(4), b.substr(4, 1000)), c.substr(4)).substr(0, 1000);
    const std::string before_self = "OUT!" + parity + "TAIL";
    // With `self` set, 32 raw digest bytes follow the 1008 of head, data and tail. They cover only
    // those 1008, while the digest returned by `finish` covers all 1040.
    ASSERT_EQ(out.bytes().size(), before_self.size() + 32);
    EXPECT_EQ(out.bytes().substr(0, before_self.size()), before_self);
    EXPECT_EQ(hex(made), sha256_hex(out.bytes()));
    EXPECT_EQ(hex(std::string_view(out.bytes()).substr(before_self.size())),
              sha256_hex(before_self))
        << "the file's own digest, of all before it";
    EXPECT_TRUE(pass.written(0));
    const std::string* bytes[] = {&a, &b, &c};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_FALSE(read[k]->failed) << k;
        EXPECT_EQ(hex(read[k]->digest.finish()), sha256_hex(*bytes[k])) << k;
    }
}

// A file shorter than its data: it is marked, and the rest still read.
TEST(StripePass, MarksAFileThatEndsBeforeItsData) {
    const XorCode code;
    StripePass pass(code, 64, 4);
    auto whole = std::make_unique<FakeFile>(test::pattern(500, 1));
    auto short_one = std::make_unique<FakeFile>(test::pattern(100, 2));
    StripeSource& good = pass.add(std::move(whole), "", 500);
    StripeSource& cut_short = pass.add(std::move(short_one), "", 500);
    // No output file is given, as only the state of the sources matters here.
    pass.write_to({.file = nullptr, .head = "", .data = 500, .self = false});
    pass.run(500, {});
    (void)pass.finish(0, "");
    // The short file ends in its second stripe, at 64 + 36 bytes; the other must still be read and
    // hashed to its full 500.
    EXPECT_FALSE(good.failed);
    EXPECT_TRUE(cut_short.failed);
    EXPECT_EQ(hex(good.digest.finish()), sha256_hex(test::pattern(500, 1)));
}

}  // namespace
}  // namespace zep
