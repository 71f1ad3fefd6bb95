// The 19-byte record at the start of every chunk file.
//
//   offset  size  field
//        0    13  filename     base name of the original, zero-terminated
//       13     1  num_files    signed 8-bit: chunks in the set
//       14     1  file_num     signed 8-bit: this chunk's number, from 0
//       15     4  target_size  signed 32-bit little-endian: this chunk
//                              file's size, header included
//
// The data part, target_size - 19 bytes of the original, follows at 19.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/file.h"

namespace zep {

// Signed, since it takes part in sizes and positions.
inline constexpr std::int64_t HEADER_SIZE = 19;
inline constexpr std::size_t kFilenameSize = 13;

inline constexpr std::size_t kNumFilesAt = 13;
inline constexpr std::size_t kFileNumAt = 14;
inline constexpr std::size_t kTargetSizeAt = 15;
static_assert(kNumFilesAt == kFilenameSize, "num_files follows the name field");
static_assert(kTargetSizeAt + 4 == HEADER_SIZE, "target_size ends the record");

using HeaderBytes = std::array<unsigned char, static_cast<std::size_t>(HEADER_SIZE)>;

struct HEADER_FOR_CHOP {
    std::array<char, kFilenameSize> filename{};
    std::int8_t num_files = 0;
    std::int8_t file_num = 0;
    std::int32_t target_size = 0;

    // The name up to its terminator; all 13 bytes when there is none, and
    // never a byte beyond the field.
    std::string_view name() const;
    // Stores `base` with a terminator and zeros after it. A longer name is
    // cut to 12 bytes, or to fewer when the cut would split a well-formed
    // UTF-8 character; bytes that are not UTF-8 are cut at 12 like any
    // other, so a name is never stored empty.
    void set_name(std::string_view base);

    HeaderBytes encode() const;
    static HEADER_FOR_CHOP decode(const HeaderBytes& bytes);
};

// Whether a cut of the base name `base` stores `stored` as the header's
// name: by this version's rule, or as the first 12 bytes, the rule of
// earlier versions.
bool cut_stores(std::string_view base, std::string_view stored);
// The same with ASCII case ignored, for names that may have travelled
// through a system that ignores it.
bool cut_stores_in_any_case(std::string_view base, std::string_view stored);

// Reads the next 19 bytes of `file` into `header`. False, with `header`
// unchanged, when the file holds fewer: there is no header to use.
bool read_header(File& file, HEADER_FOR_CHOP& header);
// Writes the record at the current position. Not checked here: the copy's
// first position check counts these 19 bytes.
void write_header(File& file, const HEADER_FOR_CHOP& header);

}  // namespace zep
