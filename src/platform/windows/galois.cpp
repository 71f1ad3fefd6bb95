// The multiple-and-add of platform/galois.h on Windows, where Debian builds
// no ISA-L: the project's own tables.
#include "platform/galois.h"

namespace zep {

void gf_multiply_add(std::uint8_t c, std::span<char> into, std::span<const char> bytes) {
    gf_multiply_add_portable(c, into, bytes);
}

void gf_multiply_add_rows(std::span<const std::uint8_t> c, std::span<char* const> into,
                          std::span<const char> bytes) {
    for (std::size_t r = 0; r < c.size(); ++r) {
        gf_multiply_add_portable(c[r], std::span<char>(into[r], bytes.size()), bytes);
    }
}

}  // namespace zep
