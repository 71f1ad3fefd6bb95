// A whole paste against a chunk set built from the input, with the questions
// answered from the input too. Input layout:
//   byte 0: K, the number of answer bytes that follow; then K key bytes;
//   then up to four chunks, each: a chunk number (mod 100), a 16-bit
//   little-endian length, and that many bytes of chunk file; the length
//   0xFFFF makes that chunk name a FIFO instead, which the paste must take
//   for a missing chunk without ever waiting on it.
// Checked: the paste ends; it creates nothing outside its directory and at
// most the one file chunk 00 names inside it; it never changes a chunk
// file; and it succeeds exactly when the chunks follow the set's rules and
// hold what their headers promise, with a rebuilt file as long as the data
// they gave.
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "ops/ops.h"

namespace {

void check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

std::string name_of(int k) {
    return "R00000" + std::string(1, char('0' + k / 10)) + char('0' + k % 10) + ".ZEP";
}

std::set<std::string> listing(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
                names.insert(e->d_name);
            }
        }
        ::closedir(d);
    }
    return names;
}

void write_file(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    check(fd >= 0);
    check(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

std::optional<std::string> read_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string all;
    char buf[65536];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) {
        all.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return all;
}

// What the paste should do with these chunks, worked out from the bytes.
struct Expected {
    bool ok = false;
    std::int64_t length = 0;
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

Head head_of(const std::string& c) {
    const auto byte = [&](std::size_t k) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(c[k]));
    };
    return {std::string(c.data(), strnlen(c.data(), 13)), static_cast<std::int8_t>(c[13]),
            static_cast<std::int8_t>(c[14]),
            static_cast<std::int32_t>(byte(15) | byte(16) << 8 | byte(17) << 16 | byte(18) << 24)};
}

// Whether `name` starts with the set's chunk names, in any case: a rebuilt
// file of such a name is refused or asked about, as the keys decide.
bool names_the_set(const std::string& name) {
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
Expected model(const std::map<int, std::string>& chunks) {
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
    }
    e.ok = true;
    return e;
}

std::string g_root;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (g_root.empty()) {
        char templ[] = "/tmp/zep-fuzz-paste-XXXXXX";
        check(::mkdtemp(templ) != nullptr);
        g_root = templ;
    }
    std::size_t at = 0;
    auto take = [&](std::size_t n) {
        const std::size_t k = std::min(n, size - at);
        std::string s(reinterpret_cast<const char*>(data) + at, k);
        at += k;
        return s;
    };
    const std::size_t key_count = size > 0 ? data[0] : 0;
    take(1);
    const std::string keys = take(key_count);
    std::map<int, std::string> chunks;
    std::set<int> fifos;
    for (int i = 0; i < 4 && at + 3 <= size; ++i) {
        const int number = data[at] % 100;
        const std::size_t length = data[at + 1] | static_cast<std::size_t>(data[at + 2]) << 8;
        at += 3;
        if (length == 0xFFFF) {
            chunks.erase(number);
            fifos.insert(number);
        } else {
            fifos.erase(number);
            chunks[number] = take(length);
        }
    }

    const std::string work = g_root + "/work";
    check(::mkdir(work.c_str(), 0755) == 0);
    for (const auto& [k, bytes] : chunks) {
        write_file(work + "/" + name_of(k), bytes);
    }
    for (int k : fifos) {
        check(::mkfifo((work + "/" + name_of(k)).c_str(), 0644) == 0);
    }
    const Expected expected = model(chunks);

    int keys_pipe[2];
    check(::pipe(keys_pipe) == 0);
    check(::write(keys_pipe[1], keys.data(), keys.size()) == static_cast<ssize_t>(keys.size()));
    ::close(keys_pipe[1]);
    const int sink = ::open("/dev/null", O_WRONLY);
    // The paste creates the rebuilt file in the current directory; the
    // fuzzer's own paths are relative to the one it started in.
    const int home = ::open(".", O_RDONLY | O_DIRECTORY);
    check(home >= 0 && ::chdir(work.c_str()) == 0);
    int result;
    {
        zep::Console con(keys_pipe[0], sink, sink);
        const std::string_view args[] = {"ZEP", "p", "R.TXT"};
        result = zep::PASTEME(args, zep::Run{con, zep::system_files()});
    }
    check(::fchdir(home) == 0);
    ::close(home);
    ::close(sink);
    ::close(keys_pipe[0]);

    check(result == 0 || result == -1);
    check(listing(g_root) == std::set<std::string>{"work"});
    std::set<std::string> allowed;
    for (const auto& [k, bytes] : chunks) {
        check(read_file(work + "/" + name_of(k)) == bytes);
        allowed.insert(name_of(k));
    }
    for (int k : fifos) {
        struct stat st {};
        check(::lstat((work + "/" + name_of(k)).c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
        allowed.insert(name_of(k));
    }
    if (!expected.rebuilt.empty()) {
        allowed.insert(expected.rebuilt);
    }
    for (const auto& name : listing(work)) {
        check(allowed.count(name) == 1);
    }
    if (expected.clear) {
        check((result == 0) == expected.ok);
        if (result == 0) {
            const auto rebuilt = read_file(work + "/" + expected.rebuilt);
            check(rebuilt && static_cast<std::int64_t>(rebuilt->size()) == expected.length);
        }
    }

    ::nftw(
        work.c_str(),
        [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
    return 0;
}
