#include "chunk/chunk_name.h"

#include <algorithm>

#include "platform/names.h"
#include "text/ascii.h"
#include "text/utf8.h"

namespace zep {

namespace {

constexpr std::size_t kPrefixSize = kChunkPrefixSize;
constexpr std::size_t kDigitsAt = kChunkPrefixSize;

// How many of the stem's bytes fit in the prefix: six, or fewer when a
// well-formed UTF-8 character would cross the sixth.
std::size_t prefix_bytes(std::string_view stem, NameRule rule) {
    return rule == NameRule::six_bytes ? std::min(stem.size(), kPrefixSize)
                                       : utf8_fit(stem, kPrefixSize);
}

// Prefix and extension with "00" in the digits' place: the bytes of the
// base name before its first dot that fit, the rest filled with '0'.
std::string prefix_and_extension(std::string_view base, NameRule rule) {
    std::string name = "00000000.ZEP";
    const std::string_view stem = base.substr(0, base.find('.'));
    name.replace(0, prefix_bytes(stem, rule), stem.substr(0, prefix_bytes(stem, rule)));
    return name;
}

}  // namespace

std::size_t base_offset(std::string_view path) {
    const std::size_t last = path.find_last_of(path_separators());
    return last == std::string_view::npos ? 0 : last + 1;
}

ChunkName ChunkName::bare(std::string_view path, NameRule rule) {
    return ChunkName(prefix_and_extension(path.substr(base_offset(path)), rule), 0);
}

ChunkName ChunkName::in_path(std::string_view path, NameRule rule) {
    const std::size_t at = base_offset(path);
    std::string text(path.substr(0, at));
    text += prefix_and_extension(path.substr(at), rule);
    return ChunkName(std::move(text), at);
}

void ChunkName::MAKENAME(int number) {
    text_[name_at_ + kDigitsAt] = static_cast<char>('0' + number / 10 % 10);
    text_[name_at_ + kDigitsAt + 1] = static_cast<char>('0' + number % 10);
}

std::optional<int> chunk_number(std::string_view name, std::string_view prefix) {
    const auto digit = [&](std::size_t at) {
        return name[at] >= '0' && name[at] <= '9' ? name[at] - '0' : -1;
    };
    // In any case: a name typed in another case finds the set on a system
    // or a stick that ignores it, and its companion must still name it.
    if (name.size() != prefix.size() + 6 ||
        !same_ignoring_ascii_case(name.substr(0, prefix.size()), prefix) ||
        !same_ignoring_ascii_case(name.substr(name.size() - 4), ".ZEP") ||
        digit(prefix.size()) < 0 || digit(prefix.size() + 1) < 0) {
        return std::nullopt;
    }
    return digit(prefix.size()) * 10 + digit(prefix.size() + 1);
}

}  // namespace zep
