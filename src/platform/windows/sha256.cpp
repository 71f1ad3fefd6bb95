#include "platform/sha256.h"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <cstdlib>

namespace zep {

struct Sha256::State {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    ~State() {
        if (hash != nullptr) {
            ::BCryptDestroyHash(hash);
        }
        if (algorithm != nullptr) {
            ::BCryptCloseAlgorithmProvider(algorithm, 0);
        }
    }
};

namespace {

// Nothing can be checked without the system's digest: a run that cannot
// make one stops at once rather than write or accept an unchecked set.
void require(NTSTATUS status) {
    if (status < 0) {
        std::abort();
    }
}

}  // namespace

Sha256::Sha256() : state_(std::make_unique<State>()) {
    require(::BCryptOpenAlgorithmProvider(&state_->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0));
    require(::BCryptCreateHash(state_->algorithm, &state_->hash, nullptr, 0, nullptr, 0,
                               BCRYPT_HASH_REUSABLE_FLAG));
}

Sha256::~Sha256() = default;

void Sha256::update(const void* data, std::size_t size) {
    auto* bytes = static_cast<PUCHAR>(const_cast<void*>(data));
    while (size > 0) {
        const auto part = static_cast<ULONG>(std::min<std::size_t>(size, 1u << 30));
        require(::BCryptHashData(state_->hash, bytes, part, 0));
        bytes += part;
        size -= part;
    }
}

Digest Sha256::finish() {
    // A reusable hash starts anew after each finish.
    Digest digest{};
    require(::BCryptFinishHash(state_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0));
    return digest;
}

Digest Sha256::so_far() const {
    BCRYPT_HASH_HANDLE copy = nullptr;
    require(::BCryptDuplicateHash(state_->hash, &copy, nullptr, 0, 0));
    Digest digest{};
    const NTSTATUS status =
        ::BCryptFinishHash(copy, digest.data(), static_cast<ULONG>(digest.size()), 0);
    ::BCryptDestroyHash(copy);
    require(status);
    return digest;
}

}  // namespace zep
