/*
 * Builds the expected companion text from chunks on disk, leaving the format to the overload that
 * takes a reader, and runs the real sha256sum as an independent check.
 */
#include "support/checksums.h"

#include <stdio.h>

#include <array>

namespace zep::test {

std::string sum_lines(const TempDir& dir, const std::vector<std::string>& chunks,
                      const std::string& original) {
    return sum_lines([&](const std::string& chunk) { return read_file(dir / chunk); }, chunks,
                     original);
}

std::string sha256sum_check(const std::string& dir, const std::string& name) {
    // The single quotes allow spaces, but neither argument may itself contain a single quote.
    const std::string command = "cd '" + dir + "' && sha256sum -c '" + name + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    // An empty result also stands for a command that could not be started.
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
