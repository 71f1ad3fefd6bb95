// The recovery file beside a chunk set, PREFIX.REC: what rebuilds any one
// chunk of the set that is lost or damaged, header and data.
//
//   offset  size  part
//        0    19  a header in the chunk format: the set's name and count,
//                 kRecoveryNumber as its chunk number, and the last chunk's
//                 target_size (which a lost last chunk needs)
//       19     D  the XOR of every chunk's data, each padded with zeros to
//                 D bytes, the size of chunk 00's data
//   19 + D     T  the trailer, T = 76 + 32 n for a set of n chunks:
//                   0   8  kRecoveryTag
//                   8   1  n, the set's number of chunks
//                   9   1  this file's index among the recovery files, k
//                  10   1  the number of recovery files, from k + 1 to 28
//                  11   1  zero
//                  12 32n  the SHA-256 of every chunk file, by number
//             12 + 32n 32  the SHA-256 of the original (its companion line's)
//             44 + 32n 32  the SHA-256 of every byte of the file before it
//
// A set of one chunk has a second copy of its data in it. The companion
// ties the file to its set by a line of its own, before the original's;
// the trailer lets it stand in for the companion where that is lost or
// damaged, since it verifies itself. Files written before the trailer end
// after the parity and are still read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chunk/chunk_name.h"
#include "chunk/header.h"
#include "platform/sha256.h"

namespace zep {

// A chunk number no set uses: the recovery file is never read as a chunk.
// Recovery file k of a set has kRecoveryNumber + k, so that at most 28 fit
// the header's signed byte.
inline constexpr int kRecoveryNumber = kMaxChunks;
inline constexpr int kMaxRecoveryFiles = 28;

inline constexpr std::string_view kRecoveryTag = "ZEP-REC1";

// The trailer's length for a set of `chunks` chunks.
std::int64_t trailer_size(std::int64_t chunks);

struct RecoveryTrailer {
    int index = 0;               // this file's, from 0
    int count = 1;               // the set's recovery files
    std::vector<Digest> chunks;  // by number
    Digest original{};
};

// The trailer's bytes up to its own digest, which follows them.
std::string encode_trailer_body(const RecoveryTrailer& trailer);
// The trailer `bytes` hold for a set of `chunks` chunks (its digest of the
// file not checked here), or nothing where they are not one.
std::optional<RecoveryTrailer> decode_trailer(std::string_view bytes, std::int64_t chunks);

// Recovery file `index`'s name for a set whose chunk names are
// `chunk_base` (PREFIXnn.ZEP): PREFIX.REC for the first, then PREFIX01.REC
// to PREFIX27.REC.
std::string recovery_name(std::string_view chunk_base, int index = 0);
// The index of the recovery file `name` is for the set whose chunk names
// start with the six bytes `prefix`, ASCII case ignored; nothing for any
// other name.
std::optional<int> recovery_index(std::string_view name, std::string_view prefix);
// Whether `name` is the first recovery file's name, PREFIX.REC.
bool is_recovery_name(std::string_view name, std::string_view prefix);

// `header` as the cut writes it: zeros after the name's terminator, which
// a header read from a damaged chunk may not have.
HEADER_FOR_CHOP as_cut(HEADER_FOR_CHOP header);
// The header of recovery file `index` of the set chunk 00's header `first`
// describes, whose last chunk is `last_target_size` bytes long.
HEADER_FOR_CHOP recovery_header(const HEADER_FOR_CHOP& first, std::int32_t last_target_size,
                                int index = 0);
// The header chunk 00 has by the recovery file whose header is `header` and
// whose length is `size`: the set's name and count, and chunk 00's size,
// which is the recovery file's own. Nothing where `header` is not a
// recovery file's.
std::optional<HEADER_FOR_CHOP> chunk_zero_by_recovery(const HEADER_FOR_CHOP& header,
                                                      std::int64_t size);
// Whether `header` is recovery file `index`'s, of a set of `num_files`
// chunks named `name`.
bool is_recovery_of(const HEADER_FOR_CHOP& header, std::string_view name, std::int8_t num_files,
                    int index = 0);

}  // namespace zep
