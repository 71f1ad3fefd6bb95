// The system's file system: the binary file and the name queries, the same
// on every system.
#include <list>
#include <optional>
#include <string>
#include <utility>

#include "platform/binary_file.h"
#include "platform/signals.h"

namespace zep {

namespace {

class SystemFiles final : public FileSystem {
  public:
    FilePtr open_read(const char* path, Links links) override {
        // The result of the open is dropped on purpose: the caller gets a file object either way
        // and learns from is_open() whether it worked.
        auto file = std::make_unique<BinaryFile>();
        (void)file->open_read(path, links);
        return file;
    }

    FilePtr create_new(const char* path) override {
        auto file = std::make_unique<BinaryFile>();
        (void)file->open_create_new(path);
        return file;
    }

    Reopened open_existing(const char* path, Links links) override {
        auto file = std::make_unique<BinaryFile>();
        const ReopenResult result = file->open_existing(path, links);
        return {std::move(file), result.status, result.reached};
    }

    std::optional<FileId> identify(const char* path) override { return zep::identify(path); }

    bool is_link(const char* path) override { return zep::is_link(path); }
    FileKind kind_of(const char* path) override { return zep::kind_of(path); }

    int rename_file(const char* from, const char* to, Replace replace) override {
        return zep::rename_file(from, to, replace);
    }

    int remove_file(const char* path) override { return zep::remove_file(path); }

    FilePtr create_passing(const char* path) override {
        // Held until the function returns, so the new file and its guard appear together to a
        // signal. A failed creation gets no guard: the name may belong to a file that was there
        // before, which a signal must not delete.
        const SignalsWait held;
        FilePtr file = create_new(path);
        if (file->is_open()) {
            guards_.emplace_back(path, path);
        }
        return file;
    }

    void keep_on_signal(const char* path) override {
        // Dropping the entry ends its guard and leaves the file alone. Paths are compared as text,
        // so the caller must pass the same spelling it gave to create_passing.
        guards_.remove_if([&](const Guarded& guarded) { return guarded.path == path; });
    }

    bool hold_rename(const char* from, const char* to) override {
        // The guard is made at the first hold and then shared by the later ones until undo_renames
        // or keep_renames ends it, as only one may live at a time.
        if (!renames_) {
            renames_.emplace();
        }
        return renames_->hold(from, to);
    }

    int undo_renames() override {
        const int error = renames_ ? renames_->undo() : 0;
        renames_.reset();
        return error;
    }

    void keep_renames() override { renames_.reset(); }

  private:
    struct Guarded {
        Guarded(std::string name, const char* guarded) : path(std::move(name)), guard(guarded) {}
        std::string path;
        RemoveOnSignal guard;
    };
    // A list, because its entries stay where they are: the guards can be neither copied nor moved,
    // as a growing vector would need.
    std::list<Guarded> guards_;
    std::optional<RenamesUndoneOnSignal> renames_;
};

}  // namespace

FileSystem& system_files() {
    static SystemFiles files;
    return files;
}

FilePtr unopened_file() {
    return std::make_unique<BinaryFile>();
}

}  // namespace zep
