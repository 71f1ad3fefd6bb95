// What a long copy reports as it goes, for whoever shows it: the copy and
// the operations report here, never to the streams.
#pragma once

#include <cstdint>
#include <functional>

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

// One copy's progress, from its start to its end on every way out; the
// copy reports to `advanced()` as it goes.
class ShownCopy {
  public:
    ShownCopy(Progress& progress, std::int64_t total)
        : progress_(progress),
          advanced_([this](std::int64_t done) { progress_.copy_advanced(done); }) {
        progress_.copy_started(total);
    }
    ~ShownCopy() { progress_.copy_finished(); }
    ShownCopy(const ShownCopy&) = delete;
    ShownCopy& operator=(const ShownCopy&) = delete;

    const std::function<void(std::int64_t)>& advanced() const { return advanced_; }

  private:
    Progress& progress_;
    std::function<void(std::int64_t)> advanced_;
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
