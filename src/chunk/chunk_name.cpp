#include "chunk/chunk_name.h"

#include <algorithm>

#include "platform/names.h"

namespace zep {

namespace {

constexpr std::size_t kPrefixSize = 6;
constexpr std::size_t kDigitsAt = 6;

// Prefix and extension with "00" in the digits' place: up to six
// characters before the base name's first dot, the rest filled with '0'.
std::string prefix_and_extension(std::string_view base) {
    std::string name = "00000000.ZEP";
    const std::string_view stem = base.substr(0, std::min(base.find('.'), kPrefixSize));
    name.replace(0, stem.size(), stem);
    return name;
}

}  // namespace

std::size_t base_offset(std::string_view path) {
    const std::size_t last = path.find_last_of(path_separators());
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
