// Texts the end-to-end tests expect, built from the program's fixed pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zep::test {

inline const std::string kUsage =
    "\n Wrong number of arguments.  Correct format:\t\n\t\n"
    "\tZEP [process_type] filename <target_size>\t\n\t\n"
    "\tProcess types - [C]ut, [P]aste, [V]iew header, or [D]isclaimer\t\n"
    "\tfilename      - Name of whole (original) file\t\n"
    "\ttarget_size   - Use only when cutting. Specifies the size of each chunk.";

// --help, up to its last line, which says where to read more.
inline const std::string kHelp =
    "Usage: ZEP c FILE SIZE    cut FILE into chunks of at most SIZE bytes\n"
    "       ZEP p FILE         paste FILE back together from its chunks\n"
    "       ZEP t FILE         test FILE's chunks without writing anything\n"
    "       ZEP r FILE [COUNT] write COUNT recovery files (1), or rebuild lost chunks\n"
    "       ZEP v CHUNK        show the header of one chunk file\n"
    "       ZEP d              print the disclaimer of warranty\n"
    "       ZEP --help | -h    show this text\n"
    "       ZEP --version      show the version\n"
    "The letters c, p, t, r, v and d may be given in either case.\n"
    "\n"
    "SIZE is the size of each chunk file, its 19-byte header included: at least\n"
    "100 and at most 2147483647. It may end in K, M or G (or KiB, MiB, GiB: 1024,\n"
    "1048576, 1073741824) or in KB, MB or GB (1000, 1000000, 1000000000), in any\n"
    "case: 1440K is 1474560. The chunks go into the current directory, named by\n"
    "the first six bytes of FILE's name, the chunk number and .ZEP (README.TXT\n"
    "gives README00.ZEP, README01.ZEP, ...); a set has at most 100 chunks. The\n"
    "paste looks for them in FILE's directory and rebuilds FILE in the current\n"
    "directory.\n"
    "\n"
    "ZEP r writes PREFIX.REC beside a whole set (README.REC) and adds its line to\n"
    "PREFIX.SUM; ZEP r FILE COUNT writes COUNT such files, 1 to 28 (README.REC,\n"
    "README01.REC, ...). Once chunks are lost or damaged, as many as there are\n"
    "recovery files, ZEP r rebuilds them from the others and those files. Run it\n"
    "before sending a set.\n"
    "\n"
    "ZEP asks before it replaces a file, and when a chunk is missing:\n"
    "  File already exists. Replace? [Y/A/Q]    Y replace, A replace all, Q quit\n"
    "  File already exists. Replace? [Y/Q]      Y replace, Q quit\n"
    "  ... doesn't seem to be present. [R]etry,[A]bort   R look again, A abort\n"
    "On a terminal, type the key and Enter. From a pipe or a file each line is\n"
    "one answer, and a line that is not an accepted key refuses:\n"
    "  yes | ZEP c FILE SIZE          replace every existing chunk\n"
    "  printf 'y\\n' | ZEP p FILE      replace the old FILE\n"
    "\n"
    "Exit status: 0 after success, 255 after any failure, a refused question or\n"
    "a usage error.\n"
    "\n";

inline std::string banner(bool terminal = false) {
    return std::string("\n\t\t\tKLAVOTEK ") + (terminal ? "\xCE\xB2" : "\xE1") +
           "eta v0.963\n\t\t Console file splitter and joiner\n"
           "Cuts a file into numbered chunks and pastes them back byte for byte.";
}

inline std::string success(bool terminal = false) {
    return "\n\nSuccessful Completion of process... Have a nice day." + banner(terminal);
}

inline const std::string kCutFailed = "\nTerminal Error in CUT!!!! PROCESS TERMINATED...";
inline const std::string kPasteFailed = "\nTerminal Error in PASTE!!!! PROCESS TERMINATED...";
inline const std::string kViewFailed = "\nTerminal Error in VIEW!!!! PROCESS TERMINATED...";

inline const std::string kAskChunk = "\n File already exists. Replace? [Y/A/Q] :";
inline const std::string kAskRebuilt = "\n File already exists. Replace? [Y/Q] :";

// `size` bytes of a fixed pseudo-random pattern chosen by `seed`.
std::string pattern(std::size_t size, std::uint32_t seed = 1);

// The 19-byte header of a chunk, as the cut writes it.
std::string header(const std::string& name, int num_files, int file_num, long target_size);

// Two digits of a chunk number.
std::string two(int k);
// "Main file" and "Sizeof HEADER", the first lines of a cut and a paste.
std::string main_lines(const std::string& name);
// The cut's line for one chunk; `fresh` when the chunk file was new.
std::string cut_line(const std::string& chunk, long size, bool fresh = true);
// The paste's line for one chunk.
std::string paste_line(const std::string& chunk, long size);
// The missing-chunk question.
std::string missing(const std::string& path);
// The copy's position diagnostic and its write error.
std::string diagnostic(const char* label, long reported, long expected);
// The header view's four lines.
std::string view_lines(const std::string& name, const std::string& count, const std::string& number,
                       const std::string& size);

}  // namespace zep::test
