// What the repair fuzzers do to a set in memory, and how they read it back.
#pragma once

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>

#include "support/fake_file_system.h"

namespace zep_fuzz {

using Files = std::map<std::string, std::string>;

// Every name in `fs` and what it holds.
inline Files files_of(const zep::test::FakeFileSystem& fs) {
    Files all;
    for (const std::string& name : fs.list()) {
        all[name] = fs.read(name).value_or("<not a file>");
    }
    return all;
}

enum class FileDamage { lost, flipped, cut_short, lengthened };

// One damage to the file `name` in `fs`, at `at` (taken modulo its size);
// nothing where no file is there.
inline void damage_file(zep::test::FakeFileSystem& fs, const std::string& name, FileDamage what,
                        std::size_t at) {
    const auto held = fs.read(name);
    if (!held) {
        return;
    }
    std::string bytes = *held;
    switch (what) {
        case FileDamage::lost:
            fs.remove(name);
            return;
        case FileDamage::flipped:
            if (!bytes.empty()) {
                bytes[at % bytes.size()] = static_cast<char>(bytes[at % bytes.size()] ^ 0x41);
            }
            break;
        case FileDamage::cut_short:
            bytes.resize(std::min(bytes.size(), at % (bytes.size() + 1)));
            break;
        case FileDamage::lengthened:
            bytes += std::string(at % 40 + 1, 'x');
            break;
    }
    fs.add(name, bytes);
}

}  // namespace zep_fuzz
