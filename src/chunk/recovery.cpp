/*
 * Derives the recovery file's header from chunk 00's and goes back the other way, working on names
 * and headers alone. Both directions copy through as_cut, so the name and count carry over while
 * file_num and target_size are replaced.
 */
#include "chunk/recovery.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "text/ascii.h"

namespace zep {

std::string recovery_name(std::string_view chunk_base) {
    return std::string(chunk_base.substr(0, CHUNK_PREFIX_SIZE)) + ".REC";
}

bool is_recovery_name(std::string_view name, std::string_view prefix) {
    return same_ignoring_ascii_case(name, std::string(prefix) + ".REC");
}

HEADER_FOR_CHOP as_cut(HEADER_FOR_CHOP header) {
    const auto used = static_cast<std::ptrdiff_t>(header.name().size());
    // Without a terminator `used` is 13 and nothing is filled.
    std::fill(header.filename.begin() + used, header.filename.end(), '\0');
    return header;
}

HEADER_FOR_CHOP recovery_header(const HEADER_FOR_CHOP& first, std::int32_t last_target_size) {
    HEADER_FOR_CHOP header = as_cut(first);
    header.file_num = RECOVERY_NUMBER;
    header.target_size = last_target_size;
    return header;
}

std::optional<HEADER_FOR_CHOP> chunk_zero_by_recovery(const HEADER_FOR_CHOP& header,
                                                      std::int64_t size) {
    // The length becomes a signed 32-bit target_size, so it must fit one and cover at least the
    // header.
    if (header.file_num != RECOVERY_NUMBER || size < HEADER_SIZE || size > INT32_MAX) {
        return std::nullopt;
    }
    HEADER_FOR_CHOP first = as_cut(header);
    first.file_num = 0;
    first.target_size = static_cast<std::int32_t>(size);
    return first;
}

// The name must match byte for byte here, whereas is_recovery_name ignores case.
bool is_recovery_of(const HEADER_FOR_CHOP& header, std::string_view name, std::int8_t num_files) {
    return header.file_num == RECOVERY_NUMBER && header.name() == name &&
           header.num_files == num_files && header.target_size >= HEADER_SIZE;
}

}  // namespace zep
