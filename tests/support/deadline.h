// A bound on one test's time, for tests that would hang rather than fail
// when what they check is broken (an open that waits for a pipe's other
// end): past it, the test process says so and ends as a failure.
#pragma once

#include <signal.h>
#include <unistd.h>

namespace zep::test {

class Deadline {
  public:
    explicit Deadline(unsigned seconds) {
        struct sigaction action {};
        action.sa_handler = expired;
        ::sigaction(SIGALRM, &action, &previous_);
        ::alarm(seconds);
    }
    ~Deadline() {
        ::alarm(0);
        ::sigaction(SIGALRM, &previous_, nullptr);
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

  private:
    static void expired(int) {
        static const char kSaid[] = "\nthe test's deadline passed: something waited\n";
        (void)!::write(2, kSaid, sizeof kSaid - 1);
        ::_exit(1);
    }

    struct sigaction previous_ {};
};

}  // namespace zep::test
