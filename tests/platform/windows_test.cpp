// The Windows layer alone, built with mingw-w64 and run under wine.
#include <windows.h>

#include <atomic>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "chunk/chunk_name.h"
#include "platform/binary_file.h"
#include "platform/names.h"
#include "platform/signals.h"
#include "platform/windows/console_event.h"
#include "platform/windows/console_mode.h"
#include "platform/windows/crash.h"
#include "platform/windows/file_rules.h"
#include "platform/windows/text.h"

namespace zep {
namespace {

// A device name counts in either case, with an extension, and with spaces before the dot. The
// digit after COM or LPT may also be a superscript, written in UTF-8 or as a code page 437 byte.
// The empty name is refused as well.
TEST(WindowsNames, DevicesDrivesStreamsAndReservedCharactersAreUnsafe) {
    for (const char* name : {"",
                             "CON",
                             "con",
                             "PRN",
                             "AUX",
                             "NUL",
                             "nul.txt",
                             "NUL .txt",
                             "Aux  .c",
                             "COM0",
                             "COM1",
                             "com9.log",
                             "LPT0",
                             "LPT1",
                             "LPT9.DAT",
                             "COM\xC2\xB9",
                             "lpt\xC2\xB3.x",
                             "COM\xFD",  // code page 437: COM and a superscript two
                             "CONIN$",
                             "conout$.txt",
                             "A:B",
                             "FILE:stream",
                             "a/b",
                             "a\\b",
                             "a<b",
                             "a>b",
                             "a\"b",
                             "a|b",
                             "a?b",
                             "a*b",
                             "a\x01"
                             "b",
                             "tab\there",
                             "\x1f"}) {
        EXPECT_TRUE(is_unsafe_file_name(name)) << name;
    }
    // Near misses that must pass: COM10 has two digits, x.CON has the device only as its
    // extension, and the character after LPT is an accent, not a superscript digit. NAME. passes
    // too, since its trailing dot is the business of rebuilt_name.
    for (const char* name :
         {"README.TXT", "CONSOLE", "COM", "COM10", "COMA", "LPT\xC2\xB4", "NULL.TXT", "A.B",
          ".hidden", "name.txt", "CON_", "x.CON", "NAME.", "\xCE\xA9\xCE\xBC"}) {
        EXPECT_FALSE(is_unsafe_file_name(name)) << name;
    }
}

// Dots and spaces are taken off the end in any mix until another character is met: "a. . .." comes
// down to "a". A name made only of them ends up empty, which is_unsafe_file_name refuses, while a
// leading dot stays.
TEST(WindowsNames, TrailingDotsAndSpacesAreNotRebuilt) {
    EXPECT_EQ(rebuilt_name("My Document."), "My Document");
    EXPECT_EQ(rebuilt_name("Photos from "), "Photos from");
    EXPECT_EQ(rebuilt_name("a. . .."), "a");
    EXPECT_EQ(rebuilt_name(". ."), "");
    EXPECT_EQ(rebuilt_name(".hidden"), ".hidden");
    EXPECT_EQ(rebuilt_name("A.B"), "A.B");
}

// The bare form drops the drive and in_path keeps it. The stem is filled with zeros to eight
// characters, so MY becomes MY000000, and the drive letter must not count towards those eight.
// C:MY.DOC gets no backslash, because without one the path is relative to the current directory of
// that drive.
TEST(WindowsNames, DrivePrefixBelongsToTheDirectory) {
    EXPECT_EQ(ChunkName::bare("A:FILE.TXT").str(), "FILE0000.ZEP");
    EXPECT_EQ(ChunkName::in_path("C:\\DATA\\MY.DOC").str(), "C:\\DATA\\MY000000.ZEP");
    EXPECT_EQ(ChunkName::in_path("C:MY.DOC").str(), "C:MY000000.ZEP");
}

// Four flags are cleared and the others must come through unchanged, so mouse, window and insert
// settings survive the switch to single keys.
TEST(WindowsConsole, SingleKeyModeHasNoLineEchoProcessingOrTerminalInput) {
    constexpr DWORD kCooked = ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT |
                              ENABLE_VIRTUAL_TERMINAL_INPUT | ENABLE_MOUSE_INPUT |
                              ENABLE_WINDOW_INPUT | ENABLE_INSERT_MODE | ENABLE_EXTENDED_FLAGS;
    EXPECT_EQ(raw_input_mode(kCooked), ENABLE_MOUSE_INPUT | ENABLE_WINDOW_INPUT |
                                           ENABLE_INSERT_MODE | ENABLE_EXTENDED_FLAGS);
    // With nothing else set the result is zero: the function adds no flag of its own.
    EXPECT_EQ(raw_input_mode(ENABLE_VIRTUAL_TERMINAL_INPUT), 0u);
}

// Wine shows no reparse points, so the refusal is checked on the attributes
// the system would report.
TEST(WindowsFiles, ReparsePointsAreLinksToRefuse) {
    EXPECT_TRUE(is_reparse_point(FILE_ATTRIBUTE_REPARSE_POINT));
    EXPECT_TRUE(is_reparse_point(FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_TRUE(is_reparse_point(FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_FALSE(is_reparse_point(FILE_ATTRIBUTE_NORMAL));
    EXPECT_FALSE(is_reparse_point(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY));
    // This value has all its bits set, the reparse bit among them, so a plain bit test would take
    // a path without attributes for a link.
    EXPECT_FALSE(is_reparse_point(INVALID_FILE_ATTRIBUTES));
}

// A chunk or a rebuilt file named as a pipe would go to whoever reads it:
// refused for its kind before a byte is written, by either open.
TEST(WindowsFiles, APipeIsNeverOpenedForWriting) {
    const char* name = "\\\\.\\pipe\\zep-test-chunk";
    // The pipe has to exist, or both opens could fail merely because nothing is there. It is
    // inbound, so its direction would let a client write to it.
    const HANDLE server = ::CreateNamedPipeA(name, PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT,
                                             4, 4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    BinaryFile reopened;
    EXPECT_EQ(reopened.open_existing(name, Links::refuse).status, Reopen::failed);
    EXPECT_FALSE(reopened.is_open());
    BinaryFile created;
    EXPECT_FALSE(created.open_create_new(name));
    EXPECT_FALSE(created.is_open());
    ::CloseHandle(server);
}

TEST(WindowsFiles, ADirectoryAtANewNameIsATakenName) {
    // Windows answers "access denied" when a new file is asked for where a directory stands. The
    // attributes found at the name tell that case from a real denial: with a directory there the
    // error becomes ERROR_FILE_EXISTS, which is_name_taken accepts, and with nothing there it
    // stays as it was.
    EXPECT_EQ(create_new_error(ERROR_ACCESS_DENIED, FILE_ATTRIBUTE_DIRECTORY), ERROR_FILE_EXISTS);
    EXPECT_EQ(create_new_error(ERROR_ACCESS_DENIED, INVALID_FILE_ATTRIBUTES), ERROR_ACCESS_DENIED);
    EXPECT_EQ(create_new_error(ERROR_FILE_EXISTS, FILE_ATTRIBUTE_NORMAL), ERROR_FILE_EXISTS);
    EXPECT_EQ(create_new_error(ERROR_DISK_FULL, INVALID_FILE_ATTRIBUTES), ERROR_DISK_FULL);
    EXPECT_TRUE(is_name_taken(ERROR_FILE_EXISTS));
    EXPECT_TRUE(is_name_taken(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(is_name_taken(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(is_missing(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(is_missing(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(is_missing(ERROR_ACCESS_DENIED));
}

TEST(WindowsFiles, SystemTextsLoseTheirLineEndAndFullStop) {
    // Only the shape of the text is checked, not its wording. System messages usually end in a
    // full stop and a line break, which would spoil a sentence they are put into.
    const std::string text = error_text(ERROR_ACCESS_DENIED);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_NE(text.back(), '.') << text;
}

// A child of this test crashes with the filter in place; its hook writes
// the record that the parent then reads.
void record_restore() {
    // The path comes through the environment that the child inherits from its parent. Without the
    // variable there is nowhere to write, and the hook does nothing.
    wchar_t path[MAX_PATH];
    if (::GetEnvironmentVariableW(L"ZEP_CRASH_RECORD", path, MAX_PATH) == 0) {
        return;
    }
    const HANDLE file = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    // Eight bytes are written, the word without its terminating zero, so the reader must supply
    // the terminator itself.
    DWORD n = 0;
    ::WriteFile(file, "restored", 8, &n, nullptr);
    ::CloseHandle(file);
}

// This one test plays both parts, told apart by the environment variable. The parent finds it
// unset, sets it and starts the same program again; the child finds it set and crashes on purpose.
TEST(WindowsConsole, ACrashStillRestoresTheConsole) {
    wchar_t record[MAX_PATH];
    if (::GetEnvironmentVariableW(L"ZEP_CRASH_RECORD", record, MAX_PATH) != 0) {
        // The child: no error box, no debugger, only the filter.
        ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
        // The hook is in place before the filter that is to call it, and both before the exception
        // is raised.
        set_crash_hook(record_restore);
        install_crash_restore();
        ::RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
        FAIL() << "the crash did not end the child";
    }
    wchar_t dir[MAX_PATH];
    ASSERT_NE(::GetTempPathW(MAX_PATH, dir), 0u);
    // A record left by an earlier run is removed first, or it could pass for the one this child
    // should write.
    const std::wstring path = std::wstring(dir) + L"zep-crash-record.txt";
    ::DeleteFileW(path.c_str());
    wchar_t self[MAX_PATH];
    ASSERT_NE(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    // The program's path is quoted because it may contain spaces. The filter keeps the child to
    // this test alone, and catching is switched off because GoogleTest would otherwise take the
    // exception itself and it would never reach the crash filter.
    std::wstring command = L"\"" + std::wstring(self) +
                           L"\" --gtest_filter=WindowsConsole.ACrashStillRestoresTheConsole "
                           L"--gtest_catch_exceptions=0";
    // Set before the child starts, since a new process gets a copy of the environment as it is at
    // that moment.
    ASSERT_TRUE(::SetEnvironmentVariableW(L"ZEP_CRASH_RECORD", path.c_str()));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    // The command is passed as a writable buffer, as CreateProcessW may change it in place. The
    // result is kept and asserted only after the variable is cleared, so a failed start does not
    // leave this process looking like the child.
    const BOOL started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0,
                                          nullptr, nullptr, &startup, &child);
    ::SetEnvironmentVariableW(L"ZEP_CRASH_RECORD", nullptr);
    ASSERT_TRUE(started);
    // A child that hangs instead of crashing fails the test after 60 seconds.
    ASSERT_EQ(::WaitForSingleObject(child.hProcess, 60000), WAIT_OBJECT_0);
    DWORD code = 0;
    ::GetExitCodeProcess(child.hProcess, &code);
    ::CloseHandle(child.hProcess);
    ::CloseHandle(child.hThread);
    // The exit code is the exception's own, so the filter ran its hook and still let the crash end
    // the process.
    EXPECT_EQ(code, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "the filter's hook never ran";
    // The buffer starts as zeros and the read stops one byte short of its size, so the text is
    // terminated whatever the file holds.
    char text[16] = {};
    DWORD n = 0;
    ::ReadFile(file, text, sizeof text - 1, &n, nullptr);
    ::CloseHandle(file);
    ::DeleteFileW(path.c_str());
    EXPECT_STREQ(text, "restored");
}

// A console event during ZEP r takes the passing file away before the
// event ends the process, and only while the file is passing.
TEST(WindowsConsole, AnEventTakesThePassingFileAway) {
    wchar_t dir[MAX_PATH];
    ASSERT_NE(::GetTempPathW(MAX_PATH, dir), 0u);
    const std::wstring wide = std::wstring(dir) + L"zep-passing.TMP";
    const std::string path = narrow(wide);
    // Makes an empty file, replacing one left from before. Its handle is closed at once because it
    // shares nothing, and an open handle would keep the file from being deleted.
    const auto make = [&] {
        const HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        ::CloseHandle(file);
    };
    const auto there = [&] {
        return ::GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
    };
    make();
    {
        // The guard covers the path only within this block; the second half of the test depends on
        // its having gone.
        const RemoveOnSignal guard(path.c_str());
        // The handler is called directly, so no real event is sent and the test lives on. False
        // means the event is not claimed as handled, which leaves the system to go on and end the
        // process.
        EXPECT_FALSE(on_console_event(CTRL_BREAK_EVENT)) << "the event must still end the process";
        EXPECT_FALSE(there()) << "the passing file stayed";
    }
    // The same name again, now with no guard: this time the event must leave the file alone.
    make();
    EXPECT_FALSE(on_console_event(CTRL_CLOSE_EVENT));
    EXPECT_TRUE(there()) << "a file no longer passing was taken away";
    ::DeleteFileW(wide.c_str());
}

// An event that comes while a passing file is made waits for its guard:
// it never finds the file there and unguarded.
TEST(WindowsConsole, AnEventWaitsWhileAPassingFileIsMade) {
    wchar_t dir[MAX_PATH];
    ASSERT_NE(::GetTempPathW(MAX_PATH, dir), 0u);
    const std::wstring wide = std::wstring(dir) + L"zep-made.TMP";
    const std::string path = narrow(wide);
    // Written by the event's thread and read by this one while both run, hence atomic.
    std::atomic<bool> handled{false};
    // Declared outside the block so that it outlives the hold: when the waiting event is let go at
    // the end of the block, the guard is still there to be found.
    std::optional<RemoveOnSignal> guard;
    std::thread event;
    {
        // While this object lives, on_console_event waits. It is taken before the file is created,
        // so there is no moment at which an event could see the file without its guard.
        const SignalsWait held;
        const HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        ::CloseHandle(file);
        // No fatal assertion may stand between this start and the join, as leaving the test with a
        // thread still joinable would terminate the program.
        event = std::thread([&] {
            (void)on_console_event(CTRL_BREAK_EVENT);
            handled = true;
        });
        // Long enough for an event that does not wait to be done.
        ::Sleep(200);
        EXPECT_FALSE(handled) << "the event did not wait";
        // The guard is set while events are still held back. Setting it after the block would let
        // the waiting event run first and leave the file behind.
        guard.emplace(path.c_str());
    }
    // The join must come after the block, since inside it the thread would be waiting for the hold
    // and the hold for the thread.
    event.join();
    EXPECT_TRUE(handled);
    EXPECT_EQ(::GetFileAttributesW(wide.c_str()), INVALID_FILE_ATTRIBUTES)
        << "the passing file stayed";
    ::DeleteFileW(wide.c_str());
}

// Two renames of a cycle held and made, one file aside and the other into
// its name: a console event between them and the next gives both files
// their own names back, the last first.
TEST(WindowsConsole, AnEventUndoesTheRenamesHeld) {
    wchar_t dir[MAX_PATH];
    ASSERT_NE(::GetTempPathW(MAX_PATH, dir), 0u);
    const std::wstring a = std::wstring(dir) + L"zep-cycle-a";
    const std::wstring b = std::wstring(dir) + L"zep-cycle-b";
    const std::wstring aside = a + L".TMP";
    const auto make = [](const std::wstring& path, const char* text) {
        const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD n = 0;
        ::WriteFile(file, text, static_cast<DWORD>(std::strlen(text)), &n, nullptr);
        ::CloseHandle(file);
    };
    // Gives the contents, or "(none)" if the file cannot be opened, so that a missing file can be
    // compared like any other result.
    const auto text_of = [](const std::wstring& path) {
        const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return std::string("(none)");
        }
        char text[16] = {};
        DWORD n = 0;
        ::ReadFile(file, text, sizeof text - 1, &n, nullptr);
        ::CloseHandle(file);
        return std::string(text, n);
    };
    make(a, "a");
    make(b, "b");
    {
        RenamesUndoneOnSignal held;
        // Each rename is held before it is made, so an event can never find one done but not
        // recorded.
        ASSERT_TRUE(held.hold(narrow(a).c_str(), narrow(aside).c_str()));
        ASSERT_NE(::MoveFileExW(a.c_str(), aside.c_str(), 0), 0);
        // The second rename needs the first: MoveFileExW without flags does not replace a file, so
        // the name a must already be free.
        ASSERT_TRUE(held.hold(narrow(b).c_str(), narrow(a).c_str()));
        ASSERT_NE(::MoveFileExW(b.c_str(), a.c_str(), 0), 0);
        // At this point the aside name holds "a" and the name a holds "b". Undoing the last first
        // moves "b" back to its name, which frees a for the file set aside; the other way round, a
        // would still be taken.
        EXPECT_FALSE(on_console_event(CTRL_BREAK_EVENT)) << "the event must still end the process";
    }
    EXPECT_EQ(text_of(a), "a");
    EXPECT_EQ(text_of(b), "b");
    EXPECT_EQ(text_of(aside), "(none)");
    for (const std::wstring* path : {&a, &b, &aside}) {
        ::DeleteFileW(path->c_str());
    }
}

TEST(WindowsText, Utf8RoundTripsAndDosNamesAreCodePage437) {
    EXPECT_EQ(widen("\xCE\xA9\xCE\xBC"), L"\x03A9\x03BC");
    EXPECT_EQ(narrow(widen("\xCE\xA9\xCE\xBC\xCE\xAD")), "\xCE\xA9\xCE\xBC\xCE\xAD");
    // The literal is split because the hexadecimal escape would otherwise swallow the letters B
    // and C as further digits. A lone 0x80 cannot begin a UTF-8 character, so the text is read as
    // code page 437 instead.
    EXPECT_EQ(widen("\x80"
                    "BC"),
              L"\x00C7"
              L"BC");                     // not UTF-8: Ç from code page 437
    EXPECT_EQ(widen("\xE1"), L"\x00DF");  // the banner's byte: a sharp s
}

TEST(WindowsText, LongPathsGetTheExtendedPrefix) {
    EXPECT_EQ(native_path("short/name.txt"), L"short/name.txt");
    // This path is 305 characters long, beyond the 260 of MAX_PATH, while the short one above
    // comes back as it was, forward slash included.
    const std::string longer = "C:/" + std::string(300, 'x') + "/f";
    const std::wstring native = native_path(longer.c_str());
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // path begins with the prefix.
    EXPECT_EQ(native.rfind(L"\\\\?\\C:\\", 0), 0u);
    // Windows does not turn forward slashes into backslashes in a path with this prefix, so the
    // conversion has to be done beforehand.
    EXPECT_EQ(native.find(L'/'), std::wstring::npos);
}

// One file is identified through its open writer, by its name, through a reader and through a
// reopen, and all must agree. The steps share that file and build on each other: it is created,
// closed, then opened again in several ways.
TEST(WindowsFiles, IdentityFollowsTheFileAndUnknownNeverMatches) {
    wchar_t dir[MAX_PATH];
    ASSERT_NE(::GetTempPathW(MAX_PATH, dir), 0u);
    const std::string path = narrow(dir) + "zep-windows-test.bin";
    ::DeleteFileW(widen(path).c_str());
    BinaryFile out;
    ASSERT_TRUE(out.open_create_new(path.c_str()));
    out.write("abc", 3);
    EXPECT_EQ(out.write_position(), 3);
    // The identity is taken while the file is open and compared after the close, so it must not
    // depend on the handle.
    const auto written = out.id();
    ASSERT_TRUE(out.close());
    // The name is taken by now, so creating it a second time is refused.
    EXPECT_FALSE(BinaryFile().open_create_new(path.c_str()));
    ASSERT_TRUE(written.has_value());
    const auto named = identify(path.c_str());
    ASSERT_TRUE(named.has_value());
    EXPECT_TRUE(same_file(*named, *written));

    BinaryFile in;
    ASSERT_TRUE(in.open_read(path.c_str()));
    EXPECT_EQ(in.size(), 3);
    ASSERT_TRUE(in.id().has_value());
    EXPECT_TRUE(same_file(*in.id(), *written));
    BinaryFile again;
    // The reader above is still open, so this succeeds only if the two ways of opening allow each
    // other.
    const ReopenResult reopened = again.open_existing(path.c_str());
    EXPECT_EQ(reopened.status, Reopen::opened);
    EXPECT_TRUE(same_file(reopened.reached, *written));
    again.close();
    in.close();
    // A write the system refuses fails the file: its position is then -1.
    BinaryFile reader;
    ASSERT_TRUE(reader.open_read(path.c_str()));
    reader.write("x", 1);
    EXPECT_TRUE(reader.failed());
    EXPECT_EQ(reader.write_position(), -1);
    reader.close();
    ::DeleteFileW(widen(path).c_str());

    // A real volume with zeros for the rest stands for a file that could not be identified. It
    // does not match even itself, so two failed lookups are never taken for the same file.
    const FileId unknown{written->volume, 0, 0};
    EXPECT_FALSE(same_file(unknown, unknown));
    EXPECT_FALSE(BinaryFile().open_read(narrow(dir).c_str()));  // a directory
}

}  // namespace
}  // namespace zep
