// The fast multiple-and-add of platform/galois.h: ISA-L's, whose field is
// the same (0x11D).
#include "platform/galois.h"

#include <isa-l/erasure_code.h>

#include <array>
#include <vector>

namespace zep {

namespace {

// ISA-L's vector code wants at least this many bytes at once; the rest of
// a run goes by the tables.
constexpr std::size_t kIsalBlock = 64;

}  // namespace

void gf_multiply_add(std::uint8_t c, std::span<char> into, std::span<const char> bytes) {
    const std::size_t fast = bytes.size() / kIsalBlock * kIsalBlock;
    if (c != 0 && fast > 0) {
        std::array<unsigned char, 32> tables{};
        unsigned char coefficient = c;
        ec_init_tables(1, 1, &coefficient, tables.data());
        // ISA-L reads `src` only; its interface is not const-correct.
        gf_vect_mad(static_cast<int>(fast), 1, 0, tables.data(),
                    reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data())),
                    reinterpret_cast<unsigned char*>(into.data()));
    }
    gf_multiply_add_portable(c, into.subspan(fast), bytes.subspan(fast));
}

void gf_multiply_add_rows(std::span<const std::uint8_t> c, std::span<char* const> into,
                          std::span<const char> bytes) {
    const std::size_t fast = bytes.size() / kIsalBlock * kIsalBlock;
    if (fast > 0 && !c.empty()) {
        const auto rows = static_cast<int>(c.size());
        std::vector<unsigned char> coefficients(c.begin(), c.end());
        std::vector<unsigned char> tables(32 * c.size());
        ec_init_tables(1, rows, coefficients.data(), tables.data());
        std::vector<unsigned char*> outputs;
        outputs.reserve(into.size());
        for (char* out : into) {
            outputs.push_back(reinterpret_cast<unsigned char*>(out));
        }
        // One pass over the bytes updates every row; ISA-L reads `data` only.
        ec_encode_data_update(static_cast<int>(fast), 1, rows, 0, tables.data(),
                              reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data())),
                              outputs.data());
    }
    for (std::size_t r = 0; r < c.size(); ++r) {
        gf_multiply_add_portable(c[r], std::span<char>(into[r] + fast, bytes.size() - fast),
                                 bytes.subspan(fast));
    }
}

}  // namespace zep
