// A file that stands in for a standard stream, and what was written to it.
// Used by the unit tests and the fuzzers alike, so it needs no test
// framework; a temporary file, since that works on every system.
#pragma once

#include <string>

namespace zep::test {

class Capture {
  public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    int fd() const { return fd_; }
    // Everything written to it so far.
    std::string text() const;
    // Holds `text` from its start, to be read as standard input.
    void hold(const std::string& text);

  private:
    int fd_ = -1;
};

}  // namespace zep::test
