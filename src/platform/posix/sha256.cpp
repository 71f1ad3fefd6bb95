#include "platform/sha256.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstdlib>

namespace zep {

namespace {

// Nothing can be checked without the library's digest: a run that cannot
// make one stops at once rather than write or accept an unchecked set.
void require(bool ok) {
    if (!ok) {
        std::abort();
    }
}

// The library reads no configuration file: one named in the environment
// (OPENSSL_CONF) could load any code into the program, and a digest needs
// none. Done once, before the first context.
EVP_MD_CTX* new_context() {
    static const bool ready = OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr) == 1;
    require(ready);
    return EVP_MD_CTX_new();
}

}  // namespace

struct Sha256::State {
    EVP_MD_CTX* context = new_context();
    State() = default;
    ~State() { EVP_MD_CTX_free(context); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    require(state_->context != nullptr &&
            EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr) == 1);
}

Sha256::~Sha256() = default;

void Sha256::update(const void* data, std::size_t size) {
    require(EVP_DigestUpdate(state_->context, data, size) == 1);
}

Digest Sha256::finish() {
    Digest digest{};
    unsigned int size = 0;
    require(EVP_DigestFinal_ex(state_->context, digest.data(), &size) == 1 &&
            size == digest.size());
    require(EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr) == 1);
    return digest;
}

}  // namespace zep
