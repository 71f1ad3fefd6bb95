/*
 * Builds the bytes and messages that tests compare with the program's real output, spelled out
 * here independently of it. The odd spellings and tabs are part of the comparison.
 */
#include "support/expected.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace zep::test {

std::string header(const std::string& name, int num_files, int file_num, long target_size) {
    std::string h(19, '\0');
    // Names are cut at 13 bytes; a shorter one leaves zeros behind it. A full 13 bytes leave no
    // terminator.
    h.replace(0, std::min<std::size_t>(name.size(), 13), name.substr(0, 13));
    h[13] = static_cast<char>(num_files);
    h[14] = static_cast<char>(file_num);
    const auto size = static_cast<std::uint32_t>(target_size);
    // Lowest byte first, whatever the host's order: 1474560 is 0x168000 and gives 00 80 16 00.
    for (int i = 0; i < 4; ++i) {
        h[static_cast<std::size_t>(15 + i)] = static_cast<char>((size >> (8 * i)) & 0xFF);
    }
    return h;
}

std::string two(int k) {
    // Holds for 0 to 99: 7 gives "07" and 42 gives "42".
    return std::string(1, static_cast<char>('0' + k / 10)) + static_cast<char>('0' + k % 10);
}

std::string main_lines(const std::string& name) {
    return "\nMain file:\t" + name + "\nSizeof HEADER:\t19";
}

std::string cut_line(const std::string& chunk, long size, bool fresh) {
    return "\nOUTFILENAME:\t" + chunk + "\tTARGETSIZE:\t" + std::to_string(size) +
           (fresh ? "\tGOOD OPENNING...." : "");
}

std::string paste_line(const std::string& chunk, long size) {
    return "\nOUTFILENAME:\t" + chunk + "\tTARGETSIZE:\t" + std::to_string(size) +
           "\tGood Openning...";
}

std::string missing(const std::string& path) {
    return "\n" + path + " doesn't seem to be present. [R]etry,[A]bort:";
}

std::string diagnostic(const char* label, long reported, long expected) {
    // Appended piece by piece: GCC 12 at -O3 warns (-Wrestrict) wrongly about
    // a chain of + on a temporary here.
    std::string text = "\n";
    text += label;
    text += ".TELLP():\t";
    text += std::to_string(reported);
    text += "\tActual:\t";
    text += std::to_string(expected);
    text += "\n\tError in WRITING";
    return text;
}

std::string view_lines(const std::string& name, const std::string& count, const std::string& number,
                       const std::string& size) {
    return "\nMain file      :\t" + name + "\nNumber of files:\t" + count + "\nCurrent file # :\t" +
           number + "\nTarget Size    :\t" + size;
}

std::string pattern(std::size_t size, std::uint32_t seed) {
    std::string bytes(size, '\0');
    // The product wraps at 32 bits. Adding 1 keeps seed 0 from giving a zero state, which the
    // shifts below could never leave.
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& b : bytes) {
        // Each byte depends only on the seed and its position, so a shorter pattern is the
        // beginning of a longer one with the same seed.
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<char>(x & 0xFF);
    }
    return bytes;
}

}  // namespace zep::test
