#include "chunk/chunk_name.h"

namespace zep {

namespace {

constexpr std::size_t kPrefixSize = 6;
constexpr std::size_t kDigitsAt = 6;

// Prefix and extension with "00" in the digits' place.
std::string prefix_and_extension(std::string_view base) {
    std::string name = "00000000.ZEP";
    bool doneq = false;
    for (std::size_t i = 0; i < kPrefixSize; ++i) {
        if (!doneq && (i == base.size() || base[i] == '.')) {
            doneq = true;
        }
        if (!doneq) {
            name[i] = base[i];
        }
    }
    return name;
}

}  // namespace

std::size_t base_offset(std::string_view path) {
    const std::size_t last = path.find_last_of("\\/");
    return last == std::string_view::npos ? 0 : last + 1;
}

ChunkName ChunkName::bare(std::string_view path) {
    return ChunkName(prefix_and_extension(path.substr(base_offset(path))), 0);
}

ChunkName ChunkName::in_path(std::string_view path) {
    const std::size_t at = base_offset(path);
    std::string text(path.substr(0, at));
    text += prefix_and_extension(path.substr(at));
    return ChunkName(std::move(text), at);
}

void ChunkName::MAKENAME(int number) {
    text_[name_at_ + kDigitsAt] = static_cast<char>('0' + number / 10 % 10);
    text_[name_at_ + kDigitsAt + 1] = static_cast<char>('0' + number % 10);
}

}  // namespace zep
