// Any bytes as a chunk file: the view must show exactly the header's fields
// (or refuse a file too short to hold one), and never change the file.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "chunk/header.h"
#include "fuzz_input.h"
#include "ops/ops.h"
#include "support/capture.h"

namespace {

// Reads through the descriptor from offset 0, wherever earlier writes left it. The loop ends on a
// read error just as at end of file, so an error shows as a shorter string.
std::string contents(int fd) {
    std::string all;
    char buf[4096];
    ::lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) {
        all.append(buf, static_cast<std::size_t>(n));
    }
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    // Decoding and encoding are exact inverses over the 19 bytes.
    if (size >= zep::HEADER_SIZE) {
        zep::HeaderBytes bytes;
        // The size check above keeps this copy of the header's bytes inside the input.
        std::copy_n(data, bytes.size(), bytes.begin());
        const zep::HEADER_FOR_CHOP h = zep::HEADER_FOR_CHOP::decode(bytes);
        CHECK(h.encode() == bytes);
        CHECK(h.name().size() <= zep::kFilenameSize);
    }

    // A writable array, because mkstemp puts the real name over the X's; VIEW and unlink then use
    // that name. A failed CHECK aborts before the unlink and leaves the file behind.
    char path[] = "/tmp/zep-fuzz-view-XXXXXX";
    const int file = ::mkstemp(path);
    CHECK(file >= 0);
    CHECK(::write(file, data, size) == static_cast<ssize_t>(size));
    const zep::test::Capture out, err;
    int result;
    {
        zep::Console con(-1, out.fd(), err.fd());
        const std::string_view args[] = {"ZEP", "v", path};
        result = zep::VIEW(args, zep::Run{con, zep::system_files()});
    }
    // Holds for refused files too, so it comes before the split on size.
    CHECK(contents(file) == input);
    // 18 bytes are refused and 19 are enough: the last byte read below is data[18].
    if (static_cast<std::int64_t>(size) < zep::HEADER_SIZE) {
        CHECK(result == -1);
        CHECK(out.text().empty());
        CHECK(err.text() == "\n\tError in READING");
    } else {
        // Read the fields straight from the bytes, independently of decode.
        std::size_t name_size = 0;
        // The name ends at its first zero byte or after 13 bytes: "R.TXT" and a zero give 5, while
        // 13 nonzero bytes give 13 with no terminator.
        while (name_size < 13 && data[name_size] != 0) {
            ++name_size;
        }
        // Little-endian, widened to unsigned before shifting so that a high top byte cannot
        // overflow an int. Bytes 13 01 00 00 (hex) give 275; four FF bytes give -1.
        const auto target = static_cast<std::int32_t>(static_cast<std::uint32_t>(data[15]) |
                                                      static_cast<std::uint32_t>(data[16]) << 8 |
                                                      static_cast<std::uint32_t>(data[17]) << 16 |
                                                      static_cast<std::uint32_t>(data[18]) << 24);
        CHECK(result == 0);
        CHECK(err.text().empty());
        // Both counts are signed bytes, so 200 must print as -56. The whole text is compared, so
        // even an extra newline at the end would fail.
        CHECK(out.text() ==
              "\nMain file      :\t" + input.substr(0, name_size) + "\nNumber of files:\t" +
                  std::to_string(static_cast<std::int8_t>(data[13])) + "\nCurrent file # :\t" +
                  std::to_string(static_cast<std::int8_t>(data[14])) + "\nTarget Size    :\t" +
                  std::to_string(target));
    }
    ::close(file);
    ::unlink(path);
    return 0;
}
