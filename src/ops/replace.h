// Creating an output file, or replacing an existing one only when the user
// says so and only when it is not a file the run must keep; and never
// letting the run's own messages land on such a file.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.h"
#include "ops/run.h"
#include "platform/file_system.h"

namespace zep {

inline constexpr std::string_view kSourceRefusalText = "\nWOULD OVERWRITE THE SOURCE FILE!!!";
inline constexpr std::string_view kChunkRefusalText = "\nWOULD OVERWRITE A CHUNK FILE!!!";
inline constexpr std::string_view kRebuiltRefusalText = "\nWOULD OVERWRITE THE REBUILT FILE!!!";
inline constexpr std::string_view kLinkRefusalText = "\nWOULD WRITE THROUGH A LINK!!!";

// What a file is to the run, which decides what a refusal says of it.
enum class RunFile {
    source,     // "WOULD OVERWRITE THE SOURCE FILE!!!"
    chunk,      // "WOULD OVERWRITE A CHUNK FILE!!!", in either name form
    companion,  // protected as a chunk is, and said so
    rebuilt,    // "WOULD OVERWRITE THE REBUILT FILE!!!"
};

// The one place that knows the run's own files, and answers both questions
// they raise: may standard output or error be this file (never: the run's
// messages would go into it), and may a reopen replace what a name reaches
// (never one the run keeps).
class RunFiles {
  public:
    explicit RunFiles(const Run& run) : run_(run) {}

    // Refuses with the file's message when standard output or error is the
    // run's `kind` of file at `path`. The stream that is that file is
    // silenced first, so that nothing more reaches it, the refusal
    // included. True when refused.
    bool refuse_as_stream(std::string_view path, RunFile kind);
    // The same for a file already open, known by what it is.
    bool refuse_as_stream(const std::optional<FileId>& id, RunFile kind);

    // A file the run must keep from now on.
    void keep(const FileId& id, RunFile kind);
    // The message where `id` is a file the run keeps, or an empty text.
    std::string_view refusal(const FileId& id) const;
    // Whether `id` may not be replaced: a file the run keeps, or standard
    // output or error.
    bool must_keep(const FileId& id) const {
        return !refusal(id).empty() || run_.con.out_is(id) || run_.con.err_is(id);
    }

  private:
    Run run_;
    std::vector<std::pair<FileId, RunFile>> kept_;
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
Opened create_or_judge(FilePtr& out, const char* name,
                       const std::function<const RunFiles&()>& protected_files, const Run& run,
                       Links links);
Opened replace_existing(FilePtr& out, const char* name,
                        const std::function<const RunFiles&()>& protected_files, const Run& run,
                        Links links);

// Opens `name` for writing: creates it, or, when something of that name
// exists, asks with `ask` and then reopens it truncating. The protected
// files are asked for only then, since finding them can take a scan. With
// Links::refuse, a link at the name is refused before the question, and
// the reopen does not follow one planted while it waits.
Opened open_for_writing(FilePtr& out, const char* name,
                        const std::function<const RunFiles&()>& protected_files,
                        const std::function<bool()>& ask, const Run& run,
                        Links links = Links::follow);

// What a passing name ends in: the file under it becomes the name without
// it. A run ended by SIGKILL or a power cut leaves one behind, which no run
// replaces, since it may be a user's.
inline constexpr std::string_view kPassingSuffix = ".TMP";

// A file under a passing name, created new beside the one it becomes, and
// taken away on every way out but a rename into place, a signal that ends
// the run included; where even the removal fails, the reason is told on
// `con`.
class PassingFile {
  public:
    PassingFile(FileSystem& fs, Console& con, std::string path);
    ~PassingFile();
    PassingFile(const PassingFile&) = delete;
    PassingFile& operator=(const PassingFile&) = delete;

    OpenFile& file() { return *file_; }
    const std::string& path() const { return path_; }

    // Closed, then renamed to `to`. 0, or the system's error (-1 where a
    // close failed without one).
    int place(const std::string& to, Replace replace);
    // Whether the last place() failed at the close, before any rename.
    bool close_failed() const { return close_failed_; }

  private:
    FileSystem& fs_;
    Console& con_;
    std::string path_;
    FilePtr file_;
    bool made_;
    bool placed_ = false;
    bool close_failed_ = false;
};

// How a write by rename ended.
struct Placed {
    int error = 0;             // 0, or the system's error (-1 where it gave none)
    std::string at;            // the name the error was met at
    bool left_behind = false;  // the passing name was taken already
    bool changed = false;      // the name no longer reached the judged file
};

// `text` written whole under `path` and kPassingSuffix, then renamed to
// `path`: a small file that readers judge whole (a companion) is never seen
// cut short, and another name of the old file keeps the old text. Where
// `replacing` is given, the name must still reach that file just before
// the rename, which takes its place; otherwise the name must be free.
Placed write_by_rename(const std::string& path, std::string_view text,
                       const std::optional<FileId>& replacing, FileSystem& fs, Console& con);

}  // namespace zep
