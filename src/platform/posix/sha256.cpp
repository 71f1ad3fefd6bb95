// OpenSSL's own SHA-256 (with the processor's SHA instructions where it has
// them), through the plain digest calls rather than EVP: they pull no
// providers and read no configuration file, one of which, named in the
// environment (OPENSSL_CONF), could load any code into the program. They are
// marked deprecated in OpenSSL 3 but kept and maintained with it.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "platform/sha256.h"

#include <openssl/sha.h>

namespace zep {

struct Sha256::State {
    SHA256_CTX context;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    SHA256_Init(&state_->context);
}

Sha256::~Sha256() = default;

void Sha256::update(const void* data, std::size_t size) {
    SHA256_Update(&state_->context, data, size);
}

Digest Sha256::finish() {
    Digest digest{};
    SHA256_Final(digest.data(), &state_->context);
    SHA256_Init(&state_->context);
    return digest;
}

Digest Sha256::so_far() const {
    SHA256_CTX copy = state_->context;
    Digest digest{};
    SHA256_Final(digest.data(), &copy);
    return digest;
}

}  // namespace zep
