// The names an operation reaches, and what it asks of them, as one
// interface: the system's own (system_files()), and in the tests one held
// in memory, where any name can be any kind of file and any call can fail.
//
// Every open gives a file: open, or closed and failed with the system's
// reason (0 where the program refused the file for its kind). A failed
// file stores nothing, and its position is -1, so a fault that is not
// checked at once still shows at the copy's first position check.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/file.h"

namespace zep {

// System error codes as File::error() gives them: errno, or
// GetLastError() on Windows; 0 for none.
//
// The system's own words for `code`: strerror's in the C locale, or
// FormatMessage's without its line end and full stop.
std::string error_text(int code);
// Whether `code` says only that the file is not there.
bool is_missing(int code);
// Whether `code` says that a create-new open found the name taken.
bool is_name_taken(int code);

// Whether a rename may take the place of a file that has the new name.
enum class Replace { never, existing };

// Whether an open may go through a symbolic link at the name.
enum class Links { follow, refuse };

// What a name reaches, as far as a refusal of it needs to say.
enum class FileKind { missing, file, directory, fifo, socket, device, other };

// How a reopen of an existing name ended.
enum class Reopen {
    opened,
    failed,
    link,  // the name is a link, and links were not to be followed
};

// A file opened through a FileSystem: what the copy needs of it, and what
// opening and closing it need.
class OpenFile : public File {
  public:
    virtual bool is_open() const = 0;
    // Size of an input, learned by seeking to its end and back to where it
    // stood; -1 when the file cannot be sought.
    virtual std::int64_t size() = 0;
    // How many names the file has; 0 when that is not known.
    virtual std::int64_t link_count() const = 0;
    // Closes the file; false when the system reports that data written to
    // it was lost (a delayed write error), so an output must check it.
    virtual bool close() = 0;
    // Ends the use of a file whose preparation failed: it is closed and
    // failed, keeping its error, so that it stores nothing more.
    virtual void give_up() = 0;
};

using FilePtr = std::unique_ptr<OpenFile>;

struct ReopenResult {
    Reopen status;
    FileId reached;  // what the name led to, when it was opened at all
};

struct Reopened {
    FilePtr file;
    Reopen status;
    FileId reached;
};

class FileSystem {
  public:
    FileSystem() = default;
    virtual ~FileSystem() = default;
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    // An existing ordinary file or block device, for reading; never
    // creates one. Anything else (a directory, a pipe, a terminal) fails,
    // and so, with Links::refuse, does a link at the name.
    virtual FilePtr open_read(const char* path, Links links) = 0;
    // A new, empty file; fails, creating and changing nothing, when any
    // file or directory of that name exists.
    virtual FilePtr create_new(const char* path) = 0;
    // For writing, without cutting anything, creating the file when it is
    // missing, with what the name reached: the caller decides by that
    // identity whether the file may be replaced, then cuts it or closes it
    // untouched. A pipe or socket is refused for its kind, and with
    // Links::refuse, a link at the name.
    virtual Reopened open_existing(const char* path, Links links) = 0;
    // The identity of whatever `path` names now, following links.
    virtual std::optional<FileId> identify(const char* path) = 0;
    // Whether `path` itself is a symbolic link (or, on Windows, any reparse
    // point), whatever it leads to.
    virtual bool is_link(const char* path) = 0;
    // What `path` reaches now, following links.
    virtual FileKind kind_of(const char* path) = 0;
    // Gives the file at `from` the name `to`: with Replace::existing in
    // place of whatever has that name (the name itself, never what a link
    // there leads to); with Replace::never failing as a create-new open
    // does when the name is taken. 0, or the system's error.
    virtual int rename_file(const char* from, const char* to, Replace replace) = 0;
    // Takes the name `path` away. 0, or the system's error.
    virtual int remove_file(const char* path) = 0;
    // A new file as create_new() makes it, that a signal that ends the run
    // (on Windows a console event) takes away from the moment it exists
    // until keep_on_signal(path): a file written under a passing name must
    // not outlive the run. Several at a time.
    virtual FilePtr create_passing(const char* path) = 0;
    virtual void keep_on_signal(const char* path) = 0;
    // Renames among a set's own names, held so that a signal that ends the
    // run (on Windows a console event) undoes them, the last first, each
    // only into a free name: hold_rename() before each is made (false where
    // it cannot be held, and then it must not be made); undo_renames() to
    // undo them all now (0, or the first error); keep_renames() to let them
    // stand.
    virtual bool hold_rename(const char* from, const char* to) = 0;
    virtual int undo_renames() = 0;
    virtual void keep_renames() = 0;
};

// The system's own file system.
FileSystem& system_files();
// A file that was never opened: it holds nothing, and every write to it
// fails.
FilePtr unopened_file();

}  // namespace zep
