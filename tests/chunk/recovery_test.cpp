/*
 * Pins what makes a recovery file recognisable: its trailer, its name and its header. The trailer
 * is encoded, compared byte by byte, decoded again, and then spoiled in one place at a time to see
 * it refused. The names are checked from chunk name to recovery name and from recovery name back
 * to index. The header tests derive a recovery header from chunk 00's and then rebuild chunk 00's
 * header from it.
 */
#include "chunk/recovery.h"

#include <string>

#include <gtest/gtest.h>

namespace zep {
namespace {

Digest filled(unsigned char byte) {
    Digest digest;
    digest.fill(byte);
    return digest;
}

// Index and count are left at their defaults, 0 and 1, which the layout and decoding tests expect
// to find.
RecoveryTrailer three_chunks() {
    RecoveryTrailer trailer;
    trailer.chunks = {filled(0xA0), filled(0xA1), filled(0xA2)};
    trailer.original = filled(0x0F);
    return trailer;
}

// The layout another program reads: the tag, the count, the index, the
// number of files, a zero, the digests by number, then the original's.
TEST(RecoveryTrailer, EncodesTheDocumentedLayout) {
    const std::string body = encode_trailer_body(three_chunks());
    // The body stops 32 bytes short of the whole trailer: 8 of tag, 4 single bytes, 3 digests and
    // the original's make 140, and trailer_size(3) is 172. Tests that decode must append those 32
    // bytes themselves.
    ASSERT_EQ(static_cast<std::int64_t>(body.size()) + 32, trailer_size(3));
    EXPECT_EQ(trailer_size(3), 76 + 32 * 3);
    EXPECT_EQ(body.substr(0, 8), "ZEP-REC1");
    EXPECT_EQ(body[8], 3);
    EXPECT_EQ(body[9], 0);
    EXPECT_EQ(body[10], 1);
    EXPECT_EQ(body[11], 0);
    // Chunk digests start at 12, 44 and 76, which puts the original's at 108.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(body.substr(static_cast<std::size_t>(12 + 32 * k), 32),
                  std::string(32, static_cast<char>(0xA0 + k)))
            << "chunk " << k;
    }
    EXPECT_EQ(body.substr(12 + 32 * 3, 32), std::string(32, '\x0F'));
}

TEST(RecoveryTrailer, DecodesWhatItEncodes) {
    // The closing 32 bytes are filler, 0x55 here and zeros in a later test; decode_trailer accepts
    // both, so it does not judge them.
    const std::string bytes = encode_trailer_body(three_chunks()) + std::string(32, '\x55');
    const auto back = decode_trailer(bytes, 3);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->chunks, three_chunks().chunks);
    EXPECT_EQ(back->original, three_chunks().original);
    EXPECT_EQ(back->index, 0);
    EXPECT_EQ(back->count, 1);
}

// Each row spoils one part of a sound trailer; none may be taken for one.
TEST(RecoveryTrailer, RefusesBytesThatAreNotOne) {
    const std::string sound = encode_trailer_body(three_chunks()) + std::string(32, '\x55');
    struct Spoiled {
        const char* what;
        std::size_t at;
        char byte;
    };
    // The offsets follow the layout: 0 to 7 the tag, 8 the count of chunks, 9 the index, 10 the
    // number of files, 11 the zero. An index of 1 is refused because the sound trailer says there
    // is one file, which leaves 0 as the only valid index; 29 is one more than the 28 files
    // allowed.
    for (const Spoiled& s :
         {Spoiled{"tag", 0, 'X'}, Spoiled{"last tag byte", 7, '2'}, Spoiled{"count", 8, 4},
          Spoiled{"index past the files", 9, 1}, Spoiled{"no files", 10, 0},
          Spoiled{"29 files", 10, 29}, Spoiled{"zero", 11, 1}}) {
        std::string bytes = sound;
        bytes[s.at] = s.byte;
        EXPECT_FALSE(decode_trailer(bytes, 3)) << s.what;
    }
    EXPECT_FALSE(decode_trailer(sound.substr(1), 3)) << "a byte short";
    EXPECT_FALSE(decode_trailer(sound + "x", 3)) << "a byte long";
    // The bytes are sound, but the caller expects four chunks and the trailer holds three.
    EXPECT_FALSE(decode_trailer(sound, 4)) << "another count";
}

// Any index below the number of files, up to 28 of them.
TEST(RecoveryTrailer, TellsItsIndexAmongTheFiles) {
    RecoveryTrailer third = three_chunks();
    third.index = 2;
    third.count = 28;
    const auto back = decode_trailer(encode_trailer_body(third) + std::string(32, '\0'), 3);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->index, 2);
    EXPECT_EQ(back->count, 28);
}

// Index 0 is written without digits and the others with two, so README00.REC is refused and the
// first file has a single spelling. With at most 28 files, 27 is the highest index and 28 is
// refused. Case is ignored when reading a name, and is_recovery_name accepts just the first
// file's.
TEST(RecoveryName, IsThePrefixAndRecInAnyCase) {
    EXPECT_EQ(recovery_name("README00.ZEP"), "README.REC");
    EXPECT_EQ(recovery_name("R0000000.ZEP"), "R00000.REC");
    EXPECT_EQ(recovery_name("README00.ZEP", 1), "README01.REC");
    EXPECT_EQ(recovery_name("README00.ZEP", 27), "README27.REC");
    EXPECT_EQ(recovery_index("readme01.rec", "README"), 1);
    EXPECT_EQ(recovery_index("README27.REC", "README"), 27);
    EXPECT_EQ(recovery_index("README.REC", "README"), 0);
    EXPECT_FALSE(recovery_index("README28.REC", "README"));
    EXPECT_FALSE(recovery_index("README00.REC", "README"));
    EXPECT_FALSE(recovery_index("README1.REC", "README"));
    EXPECT_TRUE(is_recovery_name("README.REC", "README"));
    EXPECT_TRUE(is_recovery_name("readme.rec", "README"));
    EXPECT_FALSE(is_recovery_name("README.RED", "README"));
    EXPECT_FALSE(is_recovery_name("READMF.REC", "README"));
    EXPECT_FALSE(is_recovery_name("README00.REC", "README"));
    EXPECT_FALSE(is_recovery_name("README01.REC", "README")) << "not the first";
}

HEADER_FOR_CHOP chunk_zero() {
    HEADER_FOR_CHOP first;
    first.set_name("README.TXT");
    first.num_files = 3;
    first.file_num = 0;
    first.target_size = 1000;
    return first;
}

// The recovery file's header names the set, is numbered past every chunk,
// and carries the last chunk's size; its own length gives chunk 00's.
TEST(RecoveryHeader, DescribesTheSetAndGivesChunkZeroBack) {
    const HEADER_FOR_CHOP header = recovery_header(chunk_zero(), 57);
    EXPECT_EQ(header.name(), "README.TXT");
    EXPECT_EQ(header.num_files, 3);
    EXPECT_EQ(header.file_num, kRecoveryNumber);
    EXPECT_EQ(header.target_size, 57);
    EXPECT_TRUE(is_recovery_of(header, "README.TXT", 3));
    EXPECT_FALSE(is_recovery_of(header, "README.TXT", 4));
    EXPECT_FALSE(is_recovery_of(header, "OTHER.TXT", 3));
    EXPECT_FALSE(is_recovery_of(chunk_zero(), "README.TXT", 3)) << "a chunk is not one";
    // Index 4 is added to kRecoveryNumber in file_num, and is_recovery_of must be asked for that
    // same index: the fifth file does not pass as the first.
    const HEADER_FOR_CHOP fifth = recovery_header(chunk_zero(), 57, 4);
    EXPECT_EQ(fifth.file_num, kRecoveryNumber + 4);
    EXPECT_TRUE(is_recovery_of(fifth, "README.TXT", 3, 4));
    EXPECT_FALSE(is_recovery_of(fifth, "README.TXT", 3, 0));

    // The recovery header carries 57, the last chunk's size, so the 1000 of chunk 00 has to be
    // handed in. Comparing the encoded forms covers the whole header at once. An ordinary chunk's
    // header gives nothing back.
    const auto zero = chunk_zero_by_recovery(header, 1000);
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->encode(), chunk_zero().encode());
    EXPECT_FALSE(chunk_zero_by_recovery(chunk_zero(), 1000));
}

}  // namespace
}  // namespace zep
