// Texts the end-to-end tests expect, built from the program's fixed pieces.
#pragma once

#include <string>

namespace zep::test {

inline const std::string kUsage =
    "\n Wrong number of arguments.  Correct format:\t\n\t\n"
    "\tZEP [process_type] filename <target_size>\t\n\t\n"
    "\tProcess types - [C]ut, [P]aste, [V]iew header, or [D]isclaimer\t\n"
    "\tfilename      - Name of whole (original) file\t\n"
    "\ttarget_size   - Use only when cutting. Specifies the size of each chunk.";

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
