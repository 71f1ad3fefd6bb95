// What a long copy reports as it goes, for whoever shows it: the copy and
// the operations report here, never to the streams.
#pragma once

#include <cstdint>

namespace zep {

class Progress {
  public:
    // The chunk the next copies belong to, shown as "chunk k of n".
    virtual void set_chunk(std::int64_t number, std::int64_t count) = 0;
    // The bytes all of the run's copies move; it may grow once the last
    // chunk's size is known.
    virtual void set_run(std::int64_t total) = 0;
    virtual void copy_started(std::int64_t total) = 0;
    virtual void copy_advanced(std::int64_t done) = 0;
    virtual void copy_finished() = 0;

  protected:
    Progress() = default;
    ~Progress() = default;
    Progress(const Progress&) = default;
    Progress& operator=(const Progress&) = default;
};

// Where there is nothing to show progress on.
class NoProgress final : public Progress {
  public:
    void set_chunk(std::int64_t, std::int64_t) override {}
    void set_run(std::int64_t) override {}
    void copy_started(std::int64_t) override {}
    void copy_advanced(std::int64_t) override {}
    void copy_finished() override {}
};

}  // namespace zep
