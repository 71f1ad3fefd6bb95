// How chunk files are named: six bytes of the original's base name (filled
// with '0' from its first dot or its end on), two digits of the chunk
// number, ".ZEP". The paste finds chunks by this name alone.
//
// The six bytes never end inside a well-formed UTF-8 character: a name cut
// there is not UTF-8, and Windows, which reads it in its code page, would
// name the chunk differently. Earlier versions cut at six bytes whatever
// they held; their sets are still found by that rule.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zep {

inline constexpr int kMaxChunks = 100;
// Bytes of the base name every chunk of a set begins with.
inline constexpr std::size_t kChunkPrefixSize = 6;

// The number in `name` when it is a chunk name of the set whose names start
// with the six bytes `prefix` (PREFIX, two digits, ".ZEP"), ASCII case
// ignored; nothing for any other name.
std::optional<int> chunk_number(std::string_view name, std::string_view prefix);

// Index where the base name of `path` starts: after its last '\' or '/'
// (or a drive's ':' on Windows).
std::size_t base_offset(std::string_view path);

enum class NameRule {
    whole_characters,  // the prefix stops before a UTF-8 character that would not fit
    six_bytes,         // six bytes whatever they split, as earlier versions cut it
};

// A chunk name, either bare (the cut writes into the current directory) or
// in place of the base name inside the whole path (the paste reads from the
// directory the path names).
class ChunkName {
  public:
    static ChunkName bare(std::string_view path, NameRule rule = NameRule::whole_characters);
    static ChunkName in_path(std::string_view path, NameRule rule = NameRule::whole_characters);

    // Puts the two digits of `number` (0 to 99) into the name.
    void MAKENAME(int number);
    // A name of its own for chunk `number`: what a caller keeps, since a
    // later MAKENAME changes this one.
    ChunkName numbered(int number) const {
        ChunkName name = *this;
        name.MAKENAME(number);
        return name;
    }

    const std::string& str() const { return text_; }
    const char* c_str() const { return text_.c_str(); }
    // The directory part of the name, up to and with its last separator;
    // empty for a bare name.
    std::string_view directory() const { return std::string_view(text_).substr(0, name_at_); }
    // The 12-byte name without the directory.
    std::string_view base() const { return std::string_view(text_).substr(name_at_); }
    // The six bytes of the base name that every chunk of the set shares.
    std::string_view prefix() const { return base().substr(0, kChunkPrefixSize); }

  private:
    ChunkName(std::string text, std::size_t name_at) : text_(std::move(text)), name_at_(name_at) {}

    std::string text_;
    std::size_t name_at_;
};

}  // namespace zep
