// Creating an output file, or replacing an existing one only when the user
// says so and only when it is not a file the run must keep; and never
// letting the run's own messages land on such a file.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "platform/binary_file.h"

namespace zep {

inline constexpr std::string_view SOURCE_REFUSAL = "\nWOULD OVERWRITE THE SOURCE FILE!!!";
inline constexpr std::string_view CHUNK_REFUSAL = "\nWOULD OVERWRITE A CHUNK FILE!!!";
inline constexpr std::string_view REBUILT_REFUSAL = "\nWOULD OVERWRITE THE REBUILT FILE!!!";
inline constexpr std::string_view LINK_REFUSAL = "\nWOULD WRITE THROUGH A LINK!!!";

// Refuses with `message` when standard output or error is the file `id`
// (a source, a chunk, the rebuilt file): the run's messages would go into
// it. The stream that is that file is silenced first, so that nothing more
// reaches it, the refusal included. True when refused.
bool refuse_if_stream(Console& con, const std::optional<FileId>& id, std::string_view message);

// Files one run must never replace, and what it says when a name reaches
// one of them.
class ProtectedFiles {
  public:
    void add_source(const FileId& id);
    void add_chunk(const FileId& id);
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
    failed,    // it could not be created, for a reason other than an existing
               // name: shown at the copy's first position check, without a
               // question about a file that is not there
    stopped,   // refused (the message is printed) or answered no
    taken,     // create_or_judge only: something of that name is there, and
               // it may be replaced once the user says so
};

// The two steps of open_for_writing, for a caller that has more to do
// between the question and the reopen: a new file, or what is there judged
// by name (`taken` when it may be replaced); then, after a yes, the reopen
// that truncates it.
Opened create_or_judge(BinaryFile& out, const char* name,
                       const std::function<const ProtectedFiles&()>& protected_files, Console& con,
                       Links links);
Opened replace_existing(BinaryFile& out, const char* name,
                        const std::function<const ProtectedFiles&()>& protected_files, Console& con,
                        Links links);

// Opens `name` for writing: creates it, or, when something of that name
// exists, asks with `ask` and then reopens it truncating. The protected
// files are asked for only then, since finding them can take a scan. With
// Links::refuse, a link at the name is refused before the question, and
// the reopen does not follow one planted while it waits.
Opened open_for_writing(BinaryFile& out, const char* name,
                        const std::function<const ProtectedFiles&()>& protected_files,
                        const std::function<bool()>& ask, Console& con,
                        Links links = Links::follow);

}  // namespace zep
