// A fresh directory per test, removed with everything in it afterwards, and
// small helpers for files in it.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "support/expected.h"

namespace zep::test {

class TempDir {
  public:
    TempDir();
    // Inside `base` instead of the system's temporary directory.
    explicit TempDir(const std::string& base);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
bool exists(const std::string& path);
// Names in `dir`, sorted, without "." and "..".
std::string list_dir(const std::string& dir);
// Every name in `dir` with what it holds: an ordinary file's bytes, or the
// kind of anything else ("<link>", "<dir>", "<other>").
std::map<std::string, std::string> snapshot(const std::string& dir);

}  // namespace zep::test
