/*
 * Matches the first argument and the argument count against a table of operations, runs the one
 * that fits and reports how it ended. The stand-alone options are answered first, then a count
 * check turns away most malformed command lines, and the table settles the rest. An operation
 * reports success as 0; its row supplies the line printed on failure, while success gets a shared
 * closing line and the banner. Everything printed goes through the Console in `run`, which keeps
 * standard output and standard error in order.
 */
#include "cli/dispatcher.h"

#include <string_view>

#include "ops/ops.h"
#include "platform/startup.h"
#include "text/ascii.h"

namespace zep {

namespace {

constexpr std::string_view kUsage =
    "\n Wrong number of arguments.  Correct format:\t\n\t\n"
    "\tZEP [process_type] filename <target_size>\t\n\t\n"
    "\tProcess types - [C]ut, [P]aste, [V]iew header, or [D]isclaimer\t\n"
    "\tfilename      - Name of whole (original) file\t\n"
    "\ttarget_size   - Use only when cutting. Specifies the size of each chunk.";

constexpr std::string_view kDisclaimer =
    "\n\tDisclaimer of warranty: \n\n"
    "THIS SOFTWARE AND ITS DOCUMENTATION ARE PROVIDED \"AS IS\", WITHOUT WARRANTY\n"
    "OF ANY KIND. ITS MAKER DISCLAIMS ALL IMPLIED WARRANTIES, INCLUDING THE\n"
    "WARRANTIES OF MERCHANTABILITY AND FITNESS FOR A PARTICULAR PURPOSE. THE\n"
    "ENTIRE RISK ARISING OUT OF THE USE OR PERFORMANCE OF THIS SOFTWARE AND ITS\n"
    "DOCUMENTATION REMAINS WITH YOU.\n"
    "\n"
    "IN NO EVENT SHALL THE MAKER, ITS AUTHORS OR ANYONE ELSE INVOLVED IN MAKING\n"
    "OR DELIVERING THIS SOFTWARE BE LIABLE FOR ANY DAMAGES WHATSOEVER\n"
    "(INCLUDING, WITHOUT LIMITATION, DAMAGES FOR LOSS OF BUSINESS PROFITS,\n"
    "BUSINESS INTERRUPTION, LOSS OF BUSINESS INFORMATION, OR OTHER PECUNIARY\n"
    "LOSS) ARISING OUT OF THE USE OF OR INABILITY TO USE THIS SOFTWARE OR ITS\n"
    "DOCUMENTATION, EVEN IF ADVISED OF THE POSSIBILITY OF SUCH DAMAGES.\n"
    "\n"
    " In plain words: I am not responsible for anything that happens to you or\n"
    "your computer because of this program. Please do not take me to court over\n"
    "it. You paid nothing for it, after all...";

// What --help says: enough to use ZEP without the manual.
constexpr std::string_view kHelp =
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

// The sharp s of code page 437, which the banner uses as a Greek beta.
constexpr std::string_view kBetaByte = "\xE1";
// What today's terminals need to show a beta: U+03B2 in UTF-8.
constexpr std::string_view kBetaUtf8 = "\xCE\xB2";

// Printed after a successful operation only. It ends without a newline, as the closing line before
// it does.
void banner(Console& con) {
    con.out("\n\t\t\tKLAVOTEK ");
    // A terminal gets the UTF-8 form; a pipe or file gets the single byte 0xE1.
    con.out(con.out_is_terminal() ? kBetaUtf8 : kBetaByte);
    // The beta sign above stands for the first letter of this word. The two must stay separate
    // literals: in "\xE1eta" the e is a hex digit and would be taken into the escape.
    con.out("eta v0.963");
    con.out("\n\t\t ");
    con.out("Console file splitter and joiner");
    con.out("\n");
    con.out("Cuts a file into numbered chunks and pastes them back byte for byte.");
}

bool is_type(std::string_view arg, char letter) {
    // The length test comes first, so an empty argument is never indexed, and a whole word such as
    // "cut" is not taken for its letter.
    return arg.size() == 1 && ascii_upper(arg[0]) == ascii_upper(letter);
}

int usage(Console& con) {
    // The usage text goes to standard output, unlike the failure lines, which go to standard
    // error.
    con.out(kUsage);
    // Returned rather than exited with, so that main still flushes the output. The shell sees -1
    // as 255.
    return -1;
}

// Prints the warranty disclaimer; it cannot fail.
int DISCLAIMER(Arguments, const Run& run) {
    // The arguments go unused; the parameter is there so that the function fits the table's
    // pointer type.
    run.con.out(kDisclaimer);
    return 0;
}

// One row of the table below. argc counts the program name too, so `ZEP c FILE SIZE` needs 4. A
// row holds a single count, which is why an operation with an optional argument, such as r, has
// two rows with the same function. `run` must return 0 for success; any other value counts as
// failure.
struct ProcessType {
    char letter;
    int argc;  // the argument count it needs, or 0 for any
    int (*run)(Arguments args, const Run& run);
    std::string_view failure;  // the line after a failed run
};

// Tried in this order, so that for instance "p" with four arguments falls
// through to the usage text.
constexpr ProcessType kProcessTypes[] = {
    {'c', 4, CUTME, "\nTerminal Error in CUT!!!! PROCESS TERMINATED..."},
    {'p', 3, PASTEME, "\nTerminal Error in PASTE!!!! PROCESS TERMINATED..."},
    {'v', 3, VIEW, "\nTerminal Error in VIEW!!!! PROCESS TERMINATED..."},
    {'t', 3, TESTME, "\nTerminal Error in TEST!!!! PROCESS TERMINATED..."},
    {'r', 3, REPAIR, "\nTerminal Error in REPAIR!!!! PROCESS TERMINATED..."},
    {'r', 4, REPAIR, "\nTerminal Error in REPAIR!!!! PROCESS TERMINATED..."},
    {'d', 0, DISCLAIMER, ""},
};

// --help, -h and --version, each alone: what every GNU tool answers, and
// the one exception to the usage error. False for anything else.
bool answered_alone(std::string_view type, int argc, Console& con) {
    // The count must be exactly 2: `ZEP --help x` is not answered here, passes the count check in
    // ZEP_main, matches no letter and ends in the usage text.
    if (argc == 2 && (type == "--help" || type == "-h")) {
        con.out(kHelp);
        con.out(where_to_read_more());
        con.out("\n");
        return true;
    }
    if (argc == 2 && type == "--version") {
        con.out("ZEP 0.963\n");
        return true;
    }
    return false;
}

}  // namespace

// args[0] is the program's name, as in main's argv. The result is not yet final: main replaces it
// with -1 when standard output could not be written.
int ZEP_main(Arguments args, const Run& run) {
    Console& con = run.con;
    const auto argc = static_cast<int>(args.size());
    // Without a first argument the type is empty, which matches neither an option nor a letter.
    const std::string_view type = argc > 1 ? args[1] : "";
    // Must come before the count check, which would refuse these two-argument calls as usage
    // errors.
    if (answered_alone(type, argc, con)) {
        return 0;
    }
    // Lets through three or four arguments whatever the type, and d with any number after it. `ZEP
    // p` has 2 and stops here; `ZEP c FILE` has 3 and passes, but is refused by its row, which
    // needs 4.
    if (argc != 3 && argc != 4 && (argc < 2 || !is_type(type, 'd'))) {
        return usage(con);
    }
    for (const ProcessType& process : kProcessTypes) {
        // A row is skipped for a wrong letter or a wrong count. `ZEP r FILE 3` has 4 arguments, so
        // it passes over the first r row and takes the second.
        if (!is_type(type, process.letter) || (process.argc != 0 && argc != process.argc)) {
            continue;
        }
        // The first row that fits decides the outcome: both branches return, so a failed operation
        // is not tried again through a later row.
        if (process.run(args, run) != 0) {
            // Standard output still held is written before this line, so the operation's own
            // messages come first even when both streams share one file.
            con.err(process.failure);
            return -1;
        }
        con.out("\n\nSuccessful Completion of process... Have a nice day.");
        banner(con);
        return 0;
    }
    // Reached when no row fits, as with an unknown letter or a known one with the wrong count. No
    // operation has run by then, so no file has been touched.
    return usage(con);
}

}  // namespace zep
