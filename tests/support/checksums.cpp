#include "support/checksums.h"

#include <stdio.h>

#include <array>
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

std::string sum_lines(const TempDir& dir, const std::vector<std::string>& chunks,
                      const std::string& original) {
    std::string lines;
    std::string data;
    for (const std::string& chunk : chunks) {
        const std::string bytes = read_file(dir / chunk);
        lines += sha256_hex(bytes) + "  " + chunk + "\n";
        std::int32_t target = 0;
        std::memcpy(&target, bytes.data() + 15, sizeof target);
        data += bytes.substr(19, static_cast<std::size_t>(target) - 19);
    }
    return lines + sha256_hex(data) + "  " + original + "\n";
}

std::string sha256sum_check(const std::string& dir, const std::string& name) {
    const std::string command = "cd '" + dir + "' && sha256sum -c '" + name + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    if (pipe == nullptr) {
        return out;
    }
    std::array<char, 4096> buffer{};
    while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
        out.append(buffer.data(), n);
    }
    ::pclose(pipe);
    return out;
}

}  // namespace zep::test
