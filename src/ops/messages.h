// The lines the operations print: the opening lines, a chunk's line, a
// file named on standard error, and the reason lines.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "platform/file.h"
#include "transfer/copy_blocks.h"

namespace zep {

// Where a file name came from: the user's own command line is printed as
// typed; a name read from a header is printed in its terminal-safe form.
enum class NameFrom { command_line, header };

inline constexpr std::string_view kLongNameStoredText = "\nLong name stored as:\t";
// The copy's words for a failed read and a failed write, used for the same
// faults outside the copy too.
inline constexpr std::string_view kReadErrorText = "\n\tError in READING";
inline constexpr std::string_view kWriteErrorText = "\n\tError in WRITING";

// What stopped a copy, in the copy's words on standard error, with `label`
// ("OUTPTR" or "ORIGPTR") naming its output. False where nothing did.
bool tell_copy_fault(Console& con, std::string_view label, const CopyFault& fault);

// "\nMain file:\t" and the name, then "\nSizeof HEADER:\t19".
void print_main_lines(Console& con, std::string_view name, NameFrom from);
// "\nOUTFILENAME:\t" and the chunk, then "\tTARGETSIZE:\t" and its size.
void print_chunk_line(Console& con, std::string_view chunk, std::int64_t target_size);
// A checked file's line: "\nCHECKED:\t" and its name, "\tTARGETSIZE:\t"
// and the size its header gives where it has one (`target_size` not
// negative), then "\t" and `word`.
void print_checked_line(Console& con, std::string_view name, std::int64_t target_size,
                        std::string_view word);
// `name` on standard error: as typed, or in its terminal-safe form when it
// came from a header.
void err_name(Console& con, std::string_view name, NameFrom from);
// Why a system call on `file` failed, on standard error: "\nZEP: ", the
// name, ": " and the system's text. Nothing where no call failed, or where
// the file is only missing: that reads as it always did.
void print_reason(Console& con, std::string_view name, const File& file, NameFrom from);
// The same for a system error `code` that no file keeps.
void print_error(Console& con, std::string_view name, int code, NameFrom from);
// Why the file the user named to read (`name`, whose open of `file`
// failed) cannot be read, where the system says nothing of a missing file
// or of a kind the program refuses: the system's words for a missing file,
// or the program's own for a directory, a FIFO, a socket or a device
// ("ZEP: x: a directory, not a file").
void print_why_unreadable(Console& con, std::string_view name, const File& file, FileSystem& fs);
// A limit the run met, and what would work, in the same form: "\nZEP: ",
// the name (as typed), ": " and `text`, on standard error.
void print_limit(Console& con, std::string_view name, std::string_view text);

}  // namespace zep
