/*
 * Checks how terminal_rewraps() judges a terminal from environment variables alone. The fixture
 * saves and clears the variables concerned, the test sets those of its row and asks, and the
 * fixture then puts the old values back. The clearing has to come first, or the terminal running
 * the tests would influence the answers.
 */
#include "platform/terminal.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/row_name.h"

namespace zep {
namespace {

using zep::test::PrintTo;

// What the environment says of the terminal, and whether it is taken to
// rewrap: only where it is known to, since elsewhere the rows above the
// progress line may hold output that an erase would wipe.
struct EnvironmentCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> set;
    bool rewraps;
};

class TerminalRewraps : public ::testing::TestWithParam<EnvironmentCase> {
  protected:
    void SetUp() override {
        for (const char* name : kNames) {
            if (const char* value = std::getenv(name)) {
                // The value is copied into a string, since the pointer from getenv may not outlive
                // the unsetenv below.
                saved_.emplace_back(name, value);
            }
            ::unsetenv(name);
        }
    }
    void TearDown() override {
        // Clearing first also removes variables the row set that were absent before and so have no
        // saved value.
        for (const char* name : kNames) {
            ::unsetenv(name);
        }
        for (const auto& [name, value] : saved_) {
            ::setenv(name.c_str(), value.c_str(), 1);
        }
    }

  private:
    // A variable used in a row must be listed here, or it would leak into later tests.
    static constexpr const char* kNames[] = {"TMUX", "VTE_VERSION", "WT_SESSION", "KONSOLE_VERSION",
                                             "TERM", "TERM_PROGRAM"};
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_P(TerminalRewraps, OnlyWhereItIsKnownTo) {
    for (const auto& [name, value] : GetParam().set) {
        ::setenv(name, value, 1);
    }
    EXPECT_EQ(terminal_rewraps(), GetParam().rewraps);
}

// TERM needs more than a familiar prefix: "xterm-kitty" counts as rewrapping, "xterm-256color"
// does not. With nothing set the answer is false.
INSTANTIATE_TEST_SUITE_P(
    Table, TerminalRewraps,
    ::testing::Values(EnvironmentCase{"Tmux", {{"TMUX", "/tmp/tmux-0/default,1,0"}}, true},
                      EnvironmentCase{"Vte", {{"VTE_VERSION", "7006"}}, true},
                      EnvironmentCase{"WindowsTerminal", {{"WT_SESSION", "x"}}, true},
                      EnvironmentCase{"Konsole", {{"KONSOLE_VERSION", "220401"}}, true},
                      EnvironmentCase{"Kitty", {{"TERM", "xterm-kitty"}}, true},
                      EnvironmentCase{"ITerm", {{"TERM_PROGRAM", "iTerm.app"}}, true},
                      EnvironmentCase{"WezTerm", {{"TERM_PROGRAM", "WezTerm"}}, true},
                      EnvironmentCase{"Xterm", {{"TERM", "xterm-256color"}}, false},
                      EnvironmentCase{"LinuxConsole", {{"TERM", "linux"}}, false},
                      EnvironmentCase{"GnuScreen", {{"TERM", "screen.xterm-256color"}}, false},
                      EnvironmentCase{"Nothing", {}, false}),
    zep::test::RowName());

}  // namespace
}  // namespace zep
