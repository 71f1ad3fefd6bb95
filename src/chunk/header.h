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

namespace zep {

inline constexpr std::size_t HEADER_SIZE = 19;
inline constexpr std::size_t FILENAME_SIZE = 13;

using HeaderBytes = std::array<unsigned char, HEADER_SIZE>;

struct HEADER_FOR_CHOP {
    std::array<char, FILENAME_SIZE> filename{};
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

static_assert(sizeof(HeaderBytes) == HEADER_SIZE);

}  // namespace zep
