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
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "fuzz_input.h"
#include "ops/ops.h"
#include "paste_model.h"

namespace {

using zep_fuzz::name_of;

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
    CHECK(fd >= 0);
    CHECK(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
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

std::string g_root;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (g_root.empty()) {
        char templ[] = "/tmp/zep-fuzz-paste-XXXXXX";
        CHECK(::mkdtemp(templ) != nullptr);
        g_root = templ;
    }
    zep_fuzz::Input input(data, size);
    const std::string keys = input.take(input.byte());
    const auto [chunks, fifos] = zep_fuzz::read_set(input);

    const std::string work = g_root + "/work";
    CHECK(::mkdir(work.c_str(), 0755) == 0);
    for (const auto& [k, bytes] : chunks) {
        write_file(work + "/" + name_of(k), bytes);
    }
    for (int k : fifos) {
        CHECK(::mkfifo((work + "/" + name_of(k)).c_str(), 0644) == 0);
    }
    const zep_fuzz::Expected expected = zep_fuzz::model(chunks);

    int keys_pipe[2];
    CHECK(::pipe(keys_pipe) == 0);
    CHECK(::write(keys_pipe[1], keys.data(), keys.size()) == static_cast<ssize_t>(keys.size()));
    ::close(keys_pipe[1]);
    const int sink = ::open("/dev/null", O_WRONLY);
    // The paste creates the rebuilt file in the current directory; the
    // fuzzer's own paths are relative to the one it started in.
    const int home = ::open(".", O_RDONLY | O_DIRECTORY);
    CHECK(home >= 0 && ::chdir(work.c_str()) == 0);
    int result;
    {
        zep::Console con(keys_pipe[0], sink, sink);
        const std::string_view args[] = {"ZEP", "p", "R.TXT"};
        result = zep::PASTEME(args, zep::Run{con, zep::system_files()});
    }
    CHECK(::fchdir(home) == 0);
    ::close(home);
    ::close(sink);
    ::close(keys_pipe[0]);

    CHECK(result == 0 || result == -1);
    CHECK(listing(g_root) == std::set<std::string>{"work"});
    std::set<std::string> allowed;
    for (const auto& [k, bytes] : chunks) {
        CHECK(read_file(work + "/" + name_of(k)) == bytes);
        allowed.insert(name_of(k));
    }
    for (int k : fifos) {
        struct stat st {};
        CHECK(::lstat((work + "/" + name_of(k)).c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
        allowed.insert(name_of(k));
    }
    if (!expected.rebuilt.empty()) {
        allowed.insert(expected.rebuilt);
    }
    for (const auto& name : listing(work)) {
        CHECK(allowed.count(name) == 1);
    }
    if (expected.clear) {
        CHECK((result == 0) == expected.ok);
        if (result == 0) {
            const auto rebuilt = read_file(work + "/" + expected.rebuilt);
            CHECK(rebuilt && static_cast<std::int64_t>(rebuilt->size()) == expected.length &&
                  *rebuilt == expected.data);
        }
    }

    ::nftw(
        work.c_str(),
        [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
    return 0;
}
