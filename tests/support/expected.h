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

// The 19-byte header of a chunk, as the cut writes it.
std::string header(const std::string& name, int num_files, int file_num, long target_size);

}  // namespace zep::test
