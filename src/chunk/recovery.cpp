/*
 * Defines how recovery files are named, what their headers hold and how their trailers are laid
 * out, working on values in memory without touching a file. Headers are derived from chunk 00's
 * and can be turned back into it when that chunk is lost. The trailer encoder and decoder share
 * one layout, so a change of offset in one needs the same change in the other and in trailer_size.
 */
#include "chunk/recovery.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "text/ascii.h"

namespace zep {

std::string recovery_name(std::string_view chunk_base, int index) {
    std::string name(chunk_base.substr(0, kChunkPrefixSize));
    // For README00.ZEP, index 0 gives README.REC and index 7 gives README07.REC. Two digits are
    // written, so an index must stay below 100.
    if (index > 0) {
        name += static_cast<char>('0' + index / 10);
        name += static_cast<char>('0' + index % 10);
    }
    return name + ".REC";
}

std::optional<int> recovery_index(std::string_view name, std::string_view prefix) {
    for (int index = 0; index < kMaxRecoveryFiles; ++index) {
        // Comparing with generated names keeps the naming rule in one place and refuses near
        // misses such as README00.REC or README7.REC.
        if (same_ignoring_ascii_case(name, recovery_name(prefix, index))) {
            return index;
        }
    }
    return std::nullopt;
}

bool is_recovery_name(std::string_view name, std::string_view prefix) {
    // An empty optional compares unequal to 0, so a foreign name gives false.
    return recovery_index(name, prefix) == 0;
}

HEADER_FOR_CHOP as_cut(HEADER_FOR_CHOP header) {
    const auto used = static_cast<std::ptrdiff_t>(header.name().size());
    // With no terminator `used` is 13 and nothing is filled.
    std::fill(header.filename.begin() + used, header.filename.end(), '\0');
    return header;
}

HEADER_FOR_CHOP recovery_header(const HEADER_FOR_CHOP& first, std::int32_t last_target_size,
                                int index) {
    HEADER_FOR_CHOP header = as_cut(first);
    header.file_num = static_cast<std::int8_t>(kRecoveryNumber + index);
    header.target_size = last_target_size;
    return header;
}

std::optional<HEADER_FOR_CHOP> chunk_zero_by_recovery(const HEADER_FOR_CHOP& header,
                                                      std::int64_t size) {
    // Only the first recovery file's number passes. The size limits make the narrowing below
    // exact; `size` must cover header and parity without a trailer, because it becomes chunk 00's
    // target_size.
    if (header.file_num != kRecoveryNumber || size < HEADER_SIZE || size > INT32_MAX) {
        return std::nullopt;
    }
    HEADER_FOR_CHOP first = as_cut(header);
    first.file_num = 0;
    first.target_size = static_cast<std::int32_t>(size);
    return first;
}

std::int64_t trailer_size(std::int64_t chunks) {
    // 76 is 12 fixed bytes plus two 32-byte digests, the original's and the trailer's own. Three
    // chunks give 172.
    return 76 + 32 * chunks;
}

std::string encode_trailer_body(const RecoveryTrailer& trailer) {
    std::string bytes(kRecoveryTag);
    // The three counts take one byte each and are not checked here, so the caller must keep them
    // within the set's limits.
    bytes += static_cast<char>(trailer.chunks.size());
    bytes += static_cast<char>(trailer.index);
    bytes += static_cast<char>(trailer.count);
    bytes += '\0';
    for (const Digest& digest : trailer.chunks) {
        bytes.append(reinterpret_cast<const char*>(digest.data()), digest.size());
    }
    bytes.append(reinterpret_cast<const char*>(trailer.original.data()), trailer.original.size());
    return bytes;
}

std::optional<RecoveryTrailer> decode_trailer(std::string_view bytes, std::int64_t chunks) {
    // The exact length is settled first, so that every offset read below lies inside `bytes`.
    if (chunks < 1 || chunks > kMaxChunks ||
        static_cast<std::int64_t>(bytes.size()) != trailer_size(chunks) ||
        !bytes.starts_with(kRecoveryTag)) {
        return std::nullopt;
    }
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
    RecoveryTrailer trailer;
    trailer.index = byte(9);
    trailer.count = byte(10);
    // An index is at least 0, so index >= count also refuses a count of 0.
    if (byte(8) != chunks || trailer.index >= trailer.count || trailer.count > kMaxRecoveryFiles ||
        byte(11) != 0) {
        return std::nullopt;
    }
    const auto digest_at = [&](std::size_t at) {
        Digest digest;
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), digest.size(),
                    reinterpret_cast<char*>(digest.data()));
        return digest;
    };
    for (std::int64_t k = 0; k < chunks; ++k) {
        trailer.chunks.push_back(digest_at(12 + 32 * static_cast<std::size_t>(k)));
    }
    // For three chunks the original's digest is at 108, and the trailer's own follows at 140, left
    // unread here.
    trailer.original = digest_at(12 + 32 * static_cast<std::size_t>(chunks));
    return trailer;
}

bool is_recovery_of(const HEADER_FOR_CHOP& header, std::string_view name, std::int8_t num_files,
                    int index) {
    // target_size holds the last chunk's size, which includes a header, so anything below 19,
    // negatives included, is refused.
    return header.file_num == kRecoveryNumber + index && header.name() == name &&
           header.num_files == num_files && header.target_size >= HEADER_SIZE;
}

}  // namespace zep
