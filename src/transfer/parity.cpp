#include "transfer/parity.h"

#include <cstdint>
#include <cstring>

namespace zep {

void xor_into(std::span<char> into, std::span<const char> bytes) {
    char* out = into.data();
    const char* in = bytes.data();
    std::size_t left = bytes.size();
    // Eight bytes at a time, through memcpy so that no alignment is
    // assumed; the compiler makes vector code of this loop.
    for (; left >= sizeof(std::uint64_t); left -= sizeof(std::uint64_t)) {
        std::uint64_t a = 0;
        std::uint64_t b = 0;
        std::memcpy(&a, out, sizeof a);
        std::memcpy(&b, in, sizeof b);
        a ^= b;
        std::memcpy(out, &a, sizeof a);
        out += sizeof a;
        in += sizeof b;
    }
    for (; left > 0; --left) {
        *out =
            static_cast<char>(static_cast<unsigned char>(*out) ^ static_cast<unsigned char>(*in));
        ++out;
        ++in;
    }
}

}  // namespace zep
