/*
 * Works out what a companion file must say from the chunks' own bytes: a line for each chunk file
 * hashed whole, then one for the original. The original is never read; its hash comes from the
 * data parts joined in the order given.
 */
#include "support/companion_lines.h"

#include <cstdint>
#include <cstring>

#include "platform/sha256.h"

namespace zep::test {

std::string sha256_hex(const std::string& bytes) {
    Sha256 hash;
    hash.update(bytes.data(), bytes.size());
    const Digest digest = hash.finish();
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const unsigned char byte : digest) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

std::string sha256_bytes(const std::string& bytes) {
    Sha256 hash;
    hash.update(bytes.data(), bytes.size());
    const Digest digest = hash.finish();
    return {reinterpret_cast<const char*>(digest.data()), digest.size()};
}

std::string sum_lines(const std::function<std::string(const std::string&)>& read,
                      const std::vector<std::string>& chunks, const std::string& original) {
    std::string lines;
    std::string data;
    for (const std::string& chunk : chunks) {
        const std::string bytes = read(chunk);
        lines += sha256_hex(bytes) + "  " + chunk + "\n";
        std::int32_t target = 0;
        // The size at byte 15 counts the 19-byte header, so 100 means 81 data bytes from byte 19.
        // `substr` stops early when a chunk holds fewer.
        std::memcpy(&target, bytes.data() + 15, sizeof target);
        data += bytes.substr(19, static_cast<std::size_t>(target) - 19);
    }
    return lines + sha256_hex(data) + "  " + original + "\n";
}

}  // namespace zep::test
