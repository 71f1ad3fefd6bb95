// The system's file system: the binary file and the name queries, the same
// on every system.
#include "platform/binary_file.h"

namespace zep {

namespace {

class SystemFiles final : public FileSystem {
  public:
    FilePtr open_read(const char* path, Links links) override {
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
