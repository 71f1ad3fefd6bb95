// What a companion file must hold, made from the chunks' own bytes.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zep::test {

// SHA-256 of `bytes` in lower-case hex.
std::string sha256_hex(const std::string& bytes);
// SHA-256 of `bytes` as its 32 bytes, as a recovery file's trailer holds it.
std::string sha256_bytes(const std::string& bytes);
// The companion's lines for the chunks `chunks`, whose bytes `read` gives,
// in that order, and the original `original` that their data parts make up.
std::string sum_lines(const std::function<std::string(const std::string&)>& read,
                      const std::vector<std::string>& chunks, const std::string& original);

}  // namespace zep::test
