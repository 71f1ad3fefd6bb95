#include "transfer/copy_blocks.h"

namespace zep {

namespace {

int report_position(Console& con, std::string_view label, std::int64_t reported,
                    std::int64_t expected) {
    con.err("\n");
    con.err(label);
    con.err(".TELLP():\t");
    con.err(reported);
    con.err("\tActual:\t");
    con.err(expected);
    con.err(WRITE_ERROR);
    return -1;
}

}  // namespace

int COPYBLOCKS(BinaryFile& in, BinaryFile& out, std::int64_t left, std::int64_t expected_end,
               std::string_view label, TransferBuffer& array, Console& con) {
    // The test comes after the pass: a count of 0 still checks the position.
    do {
        // A full block, or the rest; a negative rest reads nothing and so
        // fails the count check.
        const std::int64_t asked = left >= BLOCK_SIZE ? BLOCK_SIZE : left;
        const std::size_t request = asked > 0 ? static_cast<std::size_t>(asked) : 0;
        const auto got = static_cast<std::int64_t>(in.read(array.data(), request));
        if (got != asked) {
            con.err(READ_ERROR);
            return -1;
        }
        left -= got;
        out.write(array.data(), static_cast<std::size_t>(got));
        const std::int64_t position = out.tell();
        if (position != expected_end - left) {
            return report_position(con, label, position, expected_end - left);
        }
    } while (left > 0);
    return 0;
}

}  // namespace zep
