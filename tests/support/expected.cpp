#include "support/expected.h"

#include <algorithm>
#include <cstdint>

namespace zep::test {

std::string header(const std::string& name, int num_files, int file_num, long target_size) {
    std::string h(19, '\0');
    h.replace(0, std::min<std::size_t>(name.size(), 13), name.substr(0, 13));
    h[13] = static_cast<char>(num_files);
    h[14] = static_cast<char>(file_num);
    const auto size = static_cast<std::uint32_t>(target_size);
    for (int i = 0; i < 4; ++i) {
        h[static_cast<std::size_t>(15 + i)] = static_cast<char>((size >> (8 * i)) & 0xFF);
    }
    return h;
}

}  // namespace zep::test
