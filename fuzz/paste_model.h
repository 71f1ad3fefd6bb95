// The paste's rules as the fuzzers check them: what a paste of these chunks
// must do, worked out from their bytes alone, apart from the program.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

namespace zep_fuzz {

// What the paste should do with these chunks, worked out from the bytes.
struct Expected {
    bool ok = false;
    std::int64_t length = 0;
    std::string data;     // what the rebuilt file must hold
    std::string rebuilt;  // the name chunk 00 gives, if one was read
    bool clear = true;    // false: an outcome the model leaves open
};

// A chunk's header fields, from its first 19 bytes.
struct Head {
    std::string name;
    int count;
    int number;
    std::int64_t target;
};

inline Head head_of(const std::string& c) {
    const auto byte = [&](std::size_t k) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(c[k]));
    };
    return {std::string(c.data(), strnlen(c.data(), 13)), static_cast<std::int8_t>(c[13]),
            static_cast<std::int8_t>(c[14]),
            static_cast<std::int32_t>(byte(15) | byte(16) << 8 | byte(17) << 16 | byte(18) << 24)};
}

// Whether `name` starts with the set's chunk names, in any case: a rebuilt
// file of such a name is refused or asked about, as the keys decide.
inline bool names_the_set(const std::string& name) {
    std::string upper = name.substr(0, 6);
    for (char& ch : upper) {
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    return upper == "R00000";
}

// The set's rules: chunk 00 says what the set is, and numbers itself 0;
// every later chunk is of that set (its name and count), carries its own
// number and is as long as chunk 00 (the last at most that); each holds the
// data its header promises; a count past 100 fails at chunk 100.
inline Expected model(const std::map<int, std::string>& chunks) {
    Expected e;
    const auto zero = chunks.find(0);
    if (zero == chunks.end() || zero->second.size() < 19) {
        return e;
    }
    const Head first = head_of(zero->second);
    if (first.number != 0) {
        return e;
    }
    e.rebuilt = first.name;
    if (e.rebuilt.find_first_of("/\\") != std::string::npos) {
        e.rebuilt.clear();  // refused before anything is created
        return e;
    }
    // An existing or unusable name leads to questions and refusals that
    // depend on the keys; the model does not follow those.
    if (e.rebuilt.empty() || e.rebuilt == "." || e.rebuilt == ".." || names_the_set(e.rebuilt)) {
        e.clear = false;
        return e;
    }
    const int count = std::max(first.count, 1);
    for (int number = 0; number < count; ++number) {
        const auto it = chunks.find(number);
        if (number >= 100 || it == chunks.end() || it->second.size() < 19) {
            return e;  // missing: no key can make it appear
        }
        const Head head = head_of(it->second);
        const bool last = number == count - 1;
        if (number > 0 && (head.name != first.name || head.count != first.count ||
                           head.number != number || head.target < 19 ||
                           (last ? head.target > first.target : head.target != first.target))) {
            return e;
        }
        const std::int64_t data = head.target - 19;
        if (data < 0 || static_cast<std::int64_t>(it->second.size()) - 19 < data) {
            return e;
        }
        e.length += data;
        e.data.append(it->second, 19, static_cast<std::size_t>(data));
    }
    e.ok = true;
    return e;
}

}  // namespace zep_fuzz
