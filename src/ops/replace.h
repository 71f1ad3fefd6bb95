// Creating an output file, or replacing an existing one only when the user
// says so and only when it is not a file the run must keep.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "platform/binary_file.h"

namespace zep {

// Files one run must never replace, and what it says when a name reaches
// one of them.
class ProtectedFiles {
  public:
    void add_source(const FileId& id);
    void add_chunk(const FileId& id);
    std::span<const FileId> ids() const { return ids_; }
    // The message for `id`, or an empty text when `id` is not protected.
    std::string_view refusal(const FileId& id) const;

  private:
    std::vector<FileId> ids_;
    std::optional<FileId> source_;
};

enum class Opened {
    created,   // a new file
    replaced,  // an existing file, after a yes; a failed reopen shows at the
               // copy's first position check
    stopped,   // refused (the message is printed) or answered no
};

// Opens `name` for writing: creates it, or, when something of that name
// exists, asks with `ask` and then reopens it truncating. The protected
// files are asked for only then, since finding them can take a scan.
Opened open_for_writing(BinaryFile& out, const char* name,
                        const std::function<const ProtectedFiles&()>& protected_files,
                        const std::function<bool()>& ask, Console& con);

}  // namespace zep
