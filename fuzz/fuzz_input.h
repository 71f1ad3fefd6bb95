// What the fuzzers share: a check that says which property failed, the
// input read front to back, and the chunk set crafted from it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

namespace zep_fuzz {

// A property that does not hold ends the run, saying which.
[[noreturn]] inline void fail_check(int line) {
    std::fprintf(stderr, "check failed at line %d\n", line);
    std::abort();
}

#define CHECK(ok) ((ok) ? void() : ::zep_fuzz::fail_check(__LINE__))

// The input, front to back; past its end it reads as nothing, or zeros.
class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::string take(std::size_t n) {
        const std::size_t k = std::min(n, size_ - at_);
        std::string s(reinterpret_cast<const char*>(data_) + at_, k);
        at_ += k;
        return s;
    }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : std::uint8_t{0}; }
    std::size_t left() const { return size_ - at_; }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// A chunk name of the set of R.TXT.
inline std::string name_of(int k) {
    return "R00000" + std::string(1, char('0' + k / 10)) + char('0' + k % 10) + ".ZEP";
}

// Up to four chunks, each: a chunk number (mod 100), a 16-bit little-endian
// length, and that many bytes of chunk file; the length 0xFFFF makes that
// chunk name a FIFO instead.
struct CraftedSet {
    std::map<int, std::string> chunks;
    std::set<int> fifos;
};

inline CraftedSet read_set(Input& input) {
    CraftedSet set;
    for (int i = 0; i < 4 && input.left() >= 3; ++i) {
        const int number = input.byte() % 100;
        const std::size_t low = input.byte();
        const std::size_t length = low | static_cast<std::size_t>(input.byte()) << 8;
        if (length == 0xFFFF) {
            set.chunks.erase(number);
            set.fifos.insert(number);
        } else {
            set.fifos.erase(number);
            set.chunks[number] = input.take(length);
        }
    }
    return set;
}

}  // namespace zep_fuzz
