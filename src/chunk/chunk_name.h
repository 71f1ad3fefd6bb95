// How chunk files are named: six characters of the original's base name
// (filled with '0' from its first dot or its end on), two digits of the
// chunk number, ".ZEP". The paste finds chunks by this name alone.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace zep {

inline constexpr int MAX_CHUNKS = 100;

// Index where the base name of `path` starts: after its last '\' or '/'
// (or a drive's ':' on Windows).
std::size_t base_offset(std::string_view path);

// A chunk name, either bare (the cut writes into the current directory) or
// in place of the base name inside the whole path (the paste reads from the
// directory the path names).
class ChunkName {
  public:
    static ChunkName bare(std::string_view path);
    static ChunkName in_path(std::string_view path);

    // Puts the two digits of `number` (0 to 99) into the name.
    void MAKENAME(int number);

    const std::string& str() const { return text_; }
    const char* c_str() const { return text_.c_str(); }

  private:
    ChunkName(std::string text, std::size_t name_at) : text_(std::move(text)), name_at_(name_at) {}

    std::string text_;
    std::size_t name_at_;
};

}  // namespace zep
