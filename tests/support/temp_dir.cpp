/*
 * Gives a test its own directory for as long as a TempDir lives, and reads, writes and lists files
 * by path. Only a failure to create the directory stops the run; the other calls report no errors.
 * list_dir goes through snapshot, so it reads the files as well.
 */
#include "support/temp_dir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

namespace zep::test {

namespace fs = std::filesystem;

TempDir::TempDir() : TempDir(fs::temp_directory_path().string()) {}

TempDir::TempDir(const std::string& base) {
    // mkdtemp replaces the X's in this buffer, so the path is stored only after the call.
    std::string templ = (fs::path(base) / "zep-test-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    path_ = templ;
}

TempDir::~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

// A file that can't be opened reads as an empty string, just as an empty file does.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The link itself is looked at, so a dangling symbolic link exists.
bool exists(const std::string& path) {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(path, ignored));
}

std::string list_dir(const std::string& dir) {
    std::string joined;
    for (const auto& [name, what] : snapshot(dir)) {
        joined += (joined.empty() ? "" : " ") + name;
    }
    return joined;
}

std::map<std::string, std::string> snapshot(const std::string& dir) {
    std::map<std::string, std::string> found;
    std::error_code ignored;
    // A directory that can't be opened gives an empty map.
    for (const auto& entry : fs::directory_iterator(dir, ignored)) {
        const std::string name = entry.path().filename().string();
        const fs::file_status st = entry.symlink_status(ignored);
        found[name] = fs::is_regular_file(st) ? read_file(entry.path().string())
                      : fs::is_symlink(st)    ? "<link>"
                      : fs::is_directory(st)  ? "<dir>"
                                              : "<other>";
    }
    return found;
}

}  // namespace zep::test
