// The Unix world around a console program: closed standard streams, files
// that are not files, names linked to each other, output that cannot be
// written, and terminals on some streams only. Whatever ZEP meets, it must
// not wait forever, destroy what it was given, or report a failure as
// success.
#include <fcntl.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <ostream>

#include <gtest/gtest.h>

#include "support/checksums.h"
#include "support/expected.h"
#include "support/row_name.h"
#include "support/run_zep.h"
#include "support/temp_dir.h"

namespace zep::test {
namespace {

using zep::test::PrintTo;

// Chunks of R.TXT (2,000 bytes cut at 1,000) in `dir`, without R.TXT.
void write_set_by_hand(const TempDir& dir) {
    // The bytes must equal what cutting this pattern gives, since the FullOutput Cut row compares
    // a real cut with this set.
    const std::string source = pattern(2000, 7);
    // A chunk's size counts its 19-byte header, so a limit of 1000 leaves 1000 - 19 = 981 bytes of
    // data. The third chunk takes the rest: 2000 - 1962 = 38 bytes, or 57 with its header.
    write_file(dir / "R0000000.ZEP", header("R.TXT", 3, 0, 1000) + source.substr(0, 981));
    write_file(dir / "R0000001.ZEP", header("R.TXT", 3, 1, 1000) + source.substr(981, 981));
    write_file(dir / "R0000002.ZEP", header("R.TXT", 3, 2, 57) + source.substr(1962));
}

// ---------------------------------------------------------------------------
// A closed standard descriptor behaves as the null device would: no file
// the program opens may take its place.

struct Scenario {
    // Becomes the second half of the test's name, so it must be unique in the table and hold
    // nothing but letters, digits and underscores.
    const char* name;
    // Runs once for each of the two directories that are compared, so it must write the same bytes
    // each time.
    std::function<void(const TempDir&)> setup;
    std::vector<std::string> args;
    std::string answers;  // given when standard input is open
};

const Scenario kScenarios[] = {
    {"Cut",
     [](const TempDir& dir) { write_file(dir / "A", pattern(8100, 3)); },
     {"c", "A", "100"},
     ""},
    // A hundred chunks: the progress lines outgrow the output buffer.
    {"Paste",
     [](const TempDir& dir) {
         // At a limit of 100 a chunk carries 100 - 19 = 81 bytes, and 8100 / 81 is exactly 100
         // chunks with no short one at the end.
         write_file(dir / "A", pattern(8100, 3));
         // ASSERT_EQ needs a function that returns void, and it leaves just this lambda: after a
         // failed cut the original stays in place and the test goes on to its two runs.
         ASSERT_EQ(run_zep(dir.path(), {"c", "A", "100"}).status, 0);
         ::unlink((dir / "A").c_str());
     },
     {"p", "A"},
     ""},
    {"CutReplacingAChunk",
     [](const TempDir& dir) {
         write_file(dir / "A", pattern(8100, 3));
         // This is the name of the first chunk, so the cut has to ask before it replaces the file,
         // which brings standard input into play.
         write_file(dir / "A0000000.ZEP", "old chunk");
     },
     {"c", "A", "100"},
     "y\n"},
    {"PasteReplacingTheOriginal",
     [](const TempDir& dir) {
         write_set_by_hand(dir);
         // The content differs from what the chunks rebuild, so the directory comparison shows
         // whether the file was replaced or kept.
         write_file(dir / "R.TXT", "a correct file");
     },
     {"p", "R.TXT"},
     "y\n"},
    {"View", [](const TempDir& dir) { write_set_by_hand(dir); }, {"v", "R0000001.ZEP"}, ""},
};

struct ClosedCase {
    const char* name;
    // Descriptor numbers: 0 is input, 1 is output, 2 is errors.
    std::vector<int> closed;
};

class ClosedStreams : public ::testing::TestWithParam<std::tuple<ClosedCase, Scenario>> {};

// Runs the same command in two directories with equal content, one with descriptors closed and one
// with them open, and demands the same outcome. The second run supplies the expected values, so a
// scenario needs no expected text of its own.
TEST_P(ClosedStreams, BehaveAsTheNullDevice) {
    const auto& [closed, scenario] = GetParam();
    const auto is_closed = [&](int fd) {
        return std::find(closed.closed.begin(), closed.closed.end(), fd) != closed.closed.end();
    };
    // Two directories, because a run changes its files and the second must not start from what the
    // first left behind.
    TempDir with_closed, with_null;
    scenario.setup(with_closed);
    scenario.setup(with_null);

    const Result got = run_zep(with_closed.path(), scenario.args,
                               {.input = scenario.answers, .closed = closed.closed});
    // The null device gives end of file at once, so with descriptor 0 closed the model run gets
    // empty input in place of the answers. In the In case of CutReplacingAChunk it reads nothing
    // where the scenario would say "y".
    const Result want =
        run_zep(with_null.path(), scenario.args, {.input = is_closed(0) ? "" : scenario.answers});

    EXPECT_EQ(got.status, want.status);
    // A closed stream has no text to compare, but the streams left open must still match the model
    // run byte for byte.
    if (!is_closed(1)) {
        EXPECT_EQ(got.out, want.out);
    }
    if (!is_closed(2)) {
        EXPECT_EQ(got.err, want.err);
    }
    // This shows a file that took a standard descriptor's place. POSIX open returns the lowest
    // free number, so with 1 closed the next file opened could become descriptor 1, and the
    // progress lines would land inside it.
    EXPECT_EQ(snapshot(with_closed.path()), snapshot(with_null.path()));
}

// Six sets of closed descriptors times five scenarios make 30 tests. The pairs matter because,
// with 0 and 1 both closed, a first open can take 0 and a second one 1.
INSTANTIATE_TEST_SUITE_P(
    Table, ClosedStreams,
    ::testing::Combine(::testing::Values(ClosedCase{"In", {0}}, ClosedCase{"Out", {1}},
                                         ClosedCase{"Err", {2}}, ClosedCase{"InOut", {0, 1}},
                                         ClosedCase{"OutErr", {1, 2}},
                                         ClosedCase{"All", {0, 1, 2}}),
                       ::testing::ValuesIn(kScenarios)),
    [](const auto& row) {
        // Gives names such as In_Cut. The first part is made a std::string because two plain char
        // pointers cannot be added.
        return std::string(std::get<0>(row.param).name) + "_" + std::get<1>(row.param).name;
    });

// The table compares two runs with each other; this test pins the actual words and the refusal.
// GoogleTest registers the table as Table/ClosedStreams, so a plain TEST may share the suite name
// without mixing fixtures.
TEST(ClosedStreams, ClosedInputRefusesAndKeepsTheFile) {
    TempDir dir;
    write_set_by_hand(dir);
    write_file(dir / "R.TXT", "a correct file");
    const Result r = run_zep(dir.path(), {"p", "R.TXT"}, {.closed = {0}});
    EXPECT_EQ(r.status, 255);
    // The output ends with the question: no "y\b" echo follows, as no answer was read.
    EXPECT_EQ(r.out, main_lines("R.TXT") + kAskRebuilt);
    EXPECT_EQ(r.err, kPasteFailed);
    EXPECT_EQ(read_file(dir / "R.TXT"), "a correct file");
}

// ---------------------------------------------------------------------------
// Files that are not ordinary files. Nothing waits for a peer, and nothing
// but an ordinary file or a block device is read.

enum class Kind { fifo, fifo_with_reader, socket, directory, terminal, endless_device };

const char* kind_name(Kind kind) {
    switch (kind) {
        case Kind::fifo:
            return "Fifo";
        case Kind::fifo_with_reader:
            return "FifoWithReader";
        case Kind::socket:
            return "Socket";
        case Kind::directory:
            return "Directory";
        case Kind::terminal:
            return "Terminal";
        case Kind::endless_device:
            return "DevZero";
    }
    // The switch has no default, so a compiler that checks enum switches can point out a new kind.
    // This line covers a value outside the enumerators.
    return "?";
}

// Makes `path` a file of `kind`, and keeps what it needs open until the end.
class SpecialFile {
  public:
    // A constructor cannot use the ASSERT macros, so a step that fails is recorded and the test
    // carries on with whatever was made.
    SpecialFile(Kind kind, const std::string& path) {
        switch (kind) {
            case Kind::fifo:
            case Kind::fifo_with_reader:
                EXPECT_EQ(::mkfifo(path.c_str(), 0644), 0);
                if (kind == Kind::fifo_with_reader) {
                    // Without O_NONBLOCK this open would wait for a writer and hang the test
                    // itself. With a reader present, a non-blocking open for writing succeeds
                    // instead of failing with ENXIO, so the program cannot rely on that error to
                    // notice the pipe.
                    held_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
                }
                break;
            case Kind::socket: {
                held_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
                struct sockaddr_un address {};
                address.sun_family = AF_UNIX;
                // std::string::copy adds no terminator; the zeroed address and the one byte held
                // back supply it. The path must fit in the space that is left, or the socket would
                // be bound under a shortened name.
                path.copy(address.sun_path, sizeof address.sun_path - 1);
                EXPECT_EQ(::bind(held_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
                EXPECT_EQ(::listen(held_, 1), 0);
                break;
            }
            case Kind::directory:
                EXPECT_EQ(::mkdir(path.c_str(), 0755), 0);
                break;
            case Kind::terminal:
                EXPECT_EQ(::openpty(&held_, &slave_, nullptr, nullptr, nullptr), 0);
                // The link leads to the slave side, whose device name lasts while the master is
                // open, so both descriptors are kept until the destructor.
                EXPECT_EQ(::symlink(::ttyname(slave_), path.c_str()), 0);
                break;
            case Kind::endless_device:
                // A read from this device never reaches end of file, so a program that tried to
                // copy it would not finish.
                EXPECT_EQ(::symlink("/dev/zero", path.c_str()), 0);
                break;
        }
    }
    ~SpecialFile() {
        // Kinds that need no open descriptor leave -1 here, which is skipped.
        for (int fd : {held_, slave_}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    // A copy would close the same descriptors a second time, perhaps after the numbers had been
    // given to other files.
    SpecialFile(const SpecialFile&) = delete;
    SpecialFile& operator=(const SpecialFile&) = delete;

    // What a reader of a pipe received.
    std::string received() const {
        // One read of at most 256 bytes is enough to tell nothing from something. The descriptor
        // is non-blocking, so an empty pipe gives 0 or -1 at once, and both become an empty
        // string.
        char buf[256];
        const ssize_t n = ::read(held_, buf, sizeof buf);
        return std::string(buf, static_cast<std::size_t>(n > 0 ? n : 0));
    }

  private:
    // The reading end of the pipe, the listening socket or the terminal's master side, depending
    // on the kind.
    int held_ = -1;
    int slave_ = -1;
};

// One way for the program to meet the special file, with the exact text it must print. The
// expected text is the same for each kind, apart from the line that names the kind.
struct Role {
    const char* name;
    const char* special;  // the name that is made special
    std::function<void(const TempDir&)> setup;
    std::vector<std::string> args;
    std::string input;
    std::string out;
    std::string err;
    // The name the user typed to read: its refusal says what it is.
    bool says_what_it_is = false;
};

// The program's words for a kind it refuses to read.
std::string refused_kind(Kind kind) {
    // The path may be a symbolic link, as it is for the terminal and the endless device; the words
    // describe what it leads to. Both of those fall to the default.
    switch (kind) {
        case Kind::fifo:
        case Kind::fifo_with_reader:
            return "a FIFO, not a file";
        case Kind::socket:
            return "a socket, not a file";
        case Kind::directory:
            return "a directory, not a file";
        default:
            return "a device, not a file";
    }
}

// The special file is the directory's sole content here, so the setups do nothing. PasteChunk
// meets a name the program worked out itself, so it expects the ordinary missing-chunk question,
// answered with "a", and no word about the kind.
const Role kInputRoles[] = {
    {"CutSource",
     "SRC",
     [](const TempDir&) {},
     {"c", "SRC", "1000"},
     "",
     "",
     "\nERROR OPENNING SOURCE FILE!!!" + kCutFailed,
     true},
    {"View",
     "C.ZEP",
     [](const TempDir&) {},
     {"v", "C.ZEP"},
     "",
     "",
     "\n\t Could not open file...." + kViewFailed,
     true},
    {"PasteChunk",
     "R0000000.ZEP",
     [](const TempDir&) {},
     {"p", "R.TXT"},
     "a\n",
     "a\b",
     missing("R0000000.ZEP") + kPasteFailed},
};

// The user agrees to replace the file and the run must still refuse. The sizes in the diagnostics
// differ: 500 bytes of data plus the 19-byte header make 519 for a chunk, while the rebuilt file
// expects the 81 data bytes alone.
const Role kOutputRoles[] = {
    {"CutChunk",
     "R0000000.ZEP",
     [](const TempDir& dir) { write_file(dir / "R.TXT", pattern(500)); },
     {"c", "R.TXT", "1000"},
     "y\n",
     main_lines("R.TXT") + cut_line("R0000000.ZEP", 519, false) + kAskChunk + "y\b",
     diagnostic("OUTPTR", -1, 519) + kCutFailed},
    {"PasteRebuilt",
     "R.TXT",
     [](const TempDir& dir) {
         write_file(dir / "R0000000.ZEP", header("R.TXT", 1, 0, 100) + pattern(81));
     },
     {"p", "R.TXT"},
     "y\n",
     main_lines("R.TXT") + kAskRebuilt + "y\b" + paste_line("R0000000.ZEP", 100),
     diagnostic("ORIGPTR", -1, 81) + kPasteFailed},
};

// GoogleTest finds this through the argument's type, so it has to stay in the namespace of Kind.
// Failures then print a word such as Fifo.
void PrintTo(Kind kind, std::ostream* os) {
    *os << kind_name(kind);
}

class FileKinds : public ::testing::TestWithParam<std::tuple<Kind, Role>> {};

TEST_P(FileKinds, AreRefusedWithoutWaiting) {
    const auto& [kind, role] = GetParam();
    TempDir dir;
    // Ordinary files come first, then the special one. The special file is declared after the
    // directory, so it is destroyed first and its descriptors are closed before the directory
    // goes.
    role.setup(dir);
    const std::string special = dir / role.special;
    SpecialFile file(kind, special);
    // The deadline bounds the run, because a plain open of a pipe with no peer waits without end.
    const Result r =
        run_zep(dir.path(), role.args, {.input = role.input, .deadline = std::chrono::seconds(10)});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, role.out);
    std::string err = role.err;
    if (role.says_what_it_is) {
        // The kind goes between the operation's message and the closing line: for CutSource on a
        // pipe, "\nZEP: SRC: a FIFO, not a file" follows the source file error. The row's text
        // must contain the marker, since insert throws std::out_of_range when find gives npos.
        err.insert(err.find("\nTerminal Error"),
                   "\nZEP: " + std::string(role.special) + ": " + refused_kind(kind));
    }
    EXPECT_EQ(r.err, err);
    if (kind == Kind::fifo_with_reader) {
        // A refusal must come before any data is written, so the waiting reader may not have
        // received a single byte.
        EXPECT_EQ(file.received(), "");
    }
}

std::string kind_and_role(const ::testing::TestParamInfo<std::tuple<Kind, Role>>& row) {
    return std::string(kind_name(std::get<0>(row.param))) + "_" + std::get<1>(row.param).name;
}

INSTANTIATE_TEST_SUITE_P(Inputs, FileKinds,
                         ::testing::Combine(::testing::Values(Kind::fifo, Kind::fifo_with_reader,
                                                              Kind::socket, Kind::directory,
                                                              Kind::terminal, Kind::endless_device),
                                            ::testing::ValuesIn(kInputRoles)),
                         kind_and_role);

// Devices such as /dev/null stay writable outputs; pipes and sockets do not.
INSTANTIATE_TEST_SUITE_P(Outputs, FileKinds,
                         ::testing::Combine(::testing::Values(Kind::fifo, Kind::fifo_with_reader,
                                                              Kind::socket, Kind::directory),
                                            ::testing::ValuesIn(kOutputRoles)),
                         kind_and_role);

// ---------------------------------------------------------------------------
// Output that cannot be written fails the run, after its files are done.

const std::string kFullOutput = "\nZEP: write error on standard output: No space left on device";

struct FullCase {
    const char* name;
    std::function<void(const TempDir&)> setup;
    std::vector<std::string> args;
    std::string input;
    // The text expected ahead of the write error, empty when the command itself has nothing to
    // complain about.
    std::string err;
    std::function<void(const TempDir&)> check;  // the files it made
};

class FullOutput : public ::testing::TestWithParam<FullCase> {};

// Linux's /dev/full fails writes with ENOSPC. Matching the whole error text, with the write error
// appended, proves that it comes last and appears once.
TEST_P(FullOutput, IsReportedLastAndFailsTheRun) {
    const FullCase& c = GetParam();
    TempDir dir;
    c.setup(dir);
    const Result r = run_zep(dir.path(), c.args, {.input = c.input, .out_file = "/dev/full"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, c.err + kFullOutput);
    c.check(dir);
}

const auto kNothingToCheck = [](const TempDir&) {};

INSTANTIATE_TEST_SUITE_P(
    Table, FullOutput,
    ::testing::Values(
        FullCase{"View", write_set_by_hand, {"v", "R0000001.ZEP"}, "", "", kNothingToCheck},
        FullCase{"Disclaimer", [](const TempDir&) {}, {"d"}, "", "", kNothingToCheck},
        FullCase{"Usage", [](const TempDir&) {}, {"x"}, "", "", kNothingToCheck},
        FullCase{"Cut",
                 [](const TempDir& dir) { write_file(dir / "R.TXT", pattern(2000, 7)); },
                 {"c", "R.TXT", "1000"},
                 "",
                 "",
                 [](const TempDir& dir) {
                     // The wanted directory is built by hand, not by a second run, so a mistake in
                     // the cut cannot hide on both sides. The chunks are written before the sums
                     // that describe them.
                     TempDir want;
                     write_set_by_hand(want);
                     write_file(want / "R.TXT", pattern(2000, 7));
                     write_file(want / "R00000.SUM",
                                sum_lines(want, {"R0000000.ZEP", "R0000001.ZEP", "R0000002.ZEP"},
                                          "R.TXT"));
                     EXPECT_EQ(snapshot(dir.path()), snapshot(want.path()));
                 }},
        FullCase{"PasteAnsweringAQuestion",
                 [](const TempDir& dir) {
                     write_set_by_hand(dir);
                     // An existing original makes the paste ask. The question is lost with the
                     // output, yet the answer must still be read and obeyed.
                     write_file(dir / "R.TXT", "older");
                 },
                 {"p", "R.TXT"},
                 "y\n",
                 "",
                 [](const TempDir& dir) { EXPECT_EQ(read_file(dir / "R.TXT"), pattern(2000, 7)); }},
        // The repair finds its output failing before it renames a file, and
        // changes nothing.
        FullCase{"RepairChangesNothing",
                 [](const TempDir& dir) {
                     cut_set(dir.path(), "R.TXT", pattern(2000, 7), "1000", Original::removed);
                 },
                 {"r", "R.TXT"},
                 "",
                 "\nTerminal Error in REPAIR!!!! PROCESS TERMINATED...",
                 [](const TempDir& dir) {
                     // The list compares names, so a renamed chunk or a rebuilt R.TXT would show
                     // here.
                     EXPECT_EQ(list_dir(dir.path()),
                               "R00000.SUM R0000000.ZEP R0000001.ZEP R0000002.ZEP");
                 }},
        FullCase{"FailedPaste",
                 [](const TempDir&) {},
                 {"p", "R.TXT"},
                 "a\n",
                 missing("R0000000.ZEP") + kPasteFailed,
                 kNothingToCheck}),
    [](const auto& row) { return std::string(row.param.name); });

// ---------------------------------------------------------------------------
// Each stream is judged by itself: how names and the banner look follows
// standard output, and how answers are read follows standard input.

const std::string kCraftedName =
    "\x9B"
    "2J\xC2\x9B\xC3\xA9\x01";

// The name is passed as it should appear, because the same header must print differently on a
// terminal and into a pipe.
std::string view_of_crafted(const std::string& name) {
    return view_lines(name, "1", "0", "19");
}

TEST(TerminalPerStream, OutputOnATerminalInputFromAPipe) {
    TempDir dir;
    // A size of 19 is the header alone: the chunk has no data, and viewing it must still succeed.
    write_file(dir / "C.ZEP", header(kCraftedName, 1, 0, 19));
    const Result r = run_zep(dir.path(), {"v", "C.ZEP"}, {.out_on_terminal = true});
    EXPECT_EQ(r.status, 0);
    // The lone \x9B, the pair \xC2\x9B and the final \x01 each become one question mark, while
    // "2J" and the valid pair \xC3\xA9 pass through.
    EXPECT_EQ(r.out, on_terminal(view_of_crafted("?2J?\xC3\xA9?") + success(true)));
}

TEST(TerminalPerStream, InputOnATerminalOutputToAPipe) {
    TempDir dir;
    write_file(dir / "C.ZEP", header(kCraftedName, 1, 0, 19));
    const Result r = run_zep(dir.path(), {"v", "C.ZEP"}, {.in_on_terminal = true});
    EXPECT_EQ(r.status, 0);
    // With output going to a pipe the name's bytes come out unchanged, even though input is a
    // terminal.
    EXPECT_EQ(r.out, view_of_crafted(kCraftedName) + success(false));
}

TEST(TerminalPerStream, LinesFromAPipeWhileOutputIsATerminal) {
    TempDir dir;
    write_file(dir / "R.TXT", pattern(500));
    write_file(dir / "R0000000.ZEP", "old chunk");
    // The answer is a whole line, "y\n", because input is not a terminal; if the program judged
    // input by its output stream, it would read the answer the wrong way.
    const Result r =
        run_zep(dir.path(), {"c", "R.TXT", "1000"}, {.input = "y\n", .out_on_terminal = true});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, on_terminal(main_lines("R.TXT") + cut_line("R0000000.ZEP", 519, false) +
                                 kAskChunk + "y\b" + success(true)));
    // The old content must be gone entirely, leaving 19 header bytes and 500 of data, which is the
    // 519 announced before the question.
    EXPECT_EQ(read_file(dir / "R0000000.ZEP"), header("R.TXT", 1, 0, 519) + pattern(500));
}

}  // namespace
}  // namespace zep::test
