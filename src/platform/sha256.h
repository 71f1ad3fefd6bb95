// SHA-256 from the system's maintained library: OpenSSL's libcrypto on
// Linux, CNG on Windows. No hash code of the project's own.
#pragma once

#include <array>
#include <cstddef>
#include <memory>

namespace zep {

using Digest = std::array<unsigned char, 32>;

class Sha256 {
  public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(const void* data, std::size_t size);
    // The digest of everything given since the last finish; starts anew.
    Digest finish();
    // The digest of everything given so far, the stream going on: a file
    // that ends in its own digest is hashed once for both.
    Digest so_far() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace zep
