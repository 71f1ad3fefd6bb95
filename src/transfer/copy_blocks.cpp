#include "transfer/copy_blocks.h"

#include <algorithm>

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

int report_read(Console& con) {
    con.err(READ_ERROR);
    return -1;
}

// Start of the logical block that holds data byte `at`.
std::int64_t block_start(std::int64_t at) {
    return at / BLOCK_SIZE * BLOCK_SIZE;
}

// One copy in large requests. Positions in the data are counted from the
// copy's start: `done` bytes are written and checked, the input stands at
// `in_at + done`, the output at `out_at + done`.
class LargeCopy {
  public:
    LargeCopy(BinaryFile& in, BinaryFile& out, std::int64_t left, std::int64_t in_at,
              std::int64_t out_at, std::string_view label, TransferBuffer& array, Console& con)
        : in_(in),
          out_(out),
          left_(left),
          in_at_(in_at),
          out_at_(out_at),
          label_(label),
          array_(array),
          con_(con) {}

    int run() {
        while (done_ < left_ && system_copy_) {
            const SystemCopy copied = out_.copy_from(in_, std::min(left_ - done_, request_));
            if (copied.status == SystemCopy::Status::copied && copied.bytes > 0 &&
                out_.offset() == out_at_ + done_ + copied.bytes) {
                done_ += copied.bytes;
                con_.copy_advanced(done_);
                continue;
            }
            // The input's end, a fault, or no such copy here: the outcome
            // follows from the requests below, from the last logical
            // boundary on, with what the system copy wrote past it taken away.
            system_copy_ = false;
            done_ = block_start(done_);
            if (!out_.truncate_to(out_at_ + done_) || !out_.seek_to(out_at_ + done_) ||
                !in_.seek_to(in_at_ + done_)) {
                return redo_from(done_);
            }
        }
        while (done_ < left_) {
            // Up to the output's next page boundary first, then whole pages.
            const std::int64_t misalignment = (out_at_ + done_) % OUTPUT_PAGE;
            const std::int64_t request =
                std::min(left_ - done_, misalignment != 0 ? OUTPUT_PAGE - misalignment : request_);
            const auto got = static_cast<std::int64_t>(
                in_.read(array_.data(), static_cast<std::size_t>(request)));
            if (got < request) {
                return short_read(got);
            }
            if (const int result = write(got); result != 0) {
                return result;
            }
            // The clock is read once a request, not once a logical block.
            con_.copy_advanced(done_);
        }
        return 0;
    }

  private:
    // The block-by-block loop writes a block only once it has all of it: of
    // what the input still held, only the complete logical blocks.
    int short_read(std::int64_t got) {
        const std::int64_t keep = block_start(done_ + got);
        if (keep < done_) {
            // Part of the block that came up short is on disk already.
            (void)out_.truncate_to(out_at_ + keep);
            (void)out_.seek_to(out_at_ + keep);
            return report_read(con_);
        }
        if (const int result = write(keep - done_); result != 0) {
            return result;
        }
        return report_read(con_);
    }

    // Writes the first `count` bytes of the buffer at `done_`.
    int write(std::int64_t count) {
        if (count == 0) {
            return 0;
        }
        out_.write(array_.data(), static_cast<std::size_t>(count));
        if (out_.failed()) {
            return failed_write();
        }
        const std::int64_t position = out_.tell();
        if (position != out_at_ + done_ + count) {
            return redo_from(block_start(done_));
        }
        done_ += count;
        return 0;
    }

    // The system took only part of a write (a size limit, a full disk).
    // What it took stays, as it would under the loop; the fault belongs to
    // the logical block it falls in, which the loop had read whole first.
    int failed_write() {
        const std::int64_t reached = out_.offset() - out_at_;
        if (reached < done_ || reached > left_) {
            return redo_from(block_start(done_));
        }
        const std::int64_t block = block_start(reached);
        const std::int64_t end = block_end(block);
        // Had the input ended inside that block, the loop would have read it
        // short and written nothing of it.
        if (!input_holds(end)) {
            (void)out_.truncate_to(out_at_ + block);
            return report_read(con_);
        }
        return report_position(con_, label_, -1, out_at_ + end);
    }

    // End of the logical block that starts at `block`.
    std::int64_t block_end(std::int64_t block) const { return std::min(block + BLOCK_SIZE, left_); }

    // Whether the input holds data bytes up to `end`; leaves the input where
    // the loop would have left it, just after them (or at its end).
    bool input_holds(std::int64_t end) {
        const std::int64_t read_so_far = in_.offset() - in_at_;
        if (read_so_far >= end) {
            return in_.seek_to(in_at_ + end);
        }
        const std::int64_t missing = end - read_so_far;
        return static_cast<std::int64_t>(
                   in_.read(array_.data(), static_cast<std::size_t>(missing))) == missing;
    }

    // Something this copy cannot account for (the output moved under it):
    // the loop itself takes over from the last checked logical boundary.
    int redo_from(std::int64_t block) {
        if (!in_.seek_to(in_at_ + block) || !out_.seek_to(out_at_ + block)) {
            return report_position(con_, label_, -1, out_at_ + block_end(block));
        }
        return copy_block_by_block(in_, out_, left_ - block, out_at_ + left_, label_, array_, con_);
    }

    BinaryFile& in_;
    BinaryFile& out_;
    const std::int64_t left_;
    const std::int64_t in_at_;
    const std::int64_t out_at_;
    const std::string_view label_;
    TransferBuffer& array_;
    Console& con_;
    std::int64_t done_ = 0;
    const CopyRule rule_ = out_.copy_rule();
    const std::int64_t request_ = std::min(rule_.request, LARGEST_REQUEST);
    bool system_copy_ = rule_.system_copy;
};

// Progress is shown for one copy at a time, and taken away on every way out.
class ProgressScope {
  public:
    ProgressScope(Console& con, std::int64_t total) : con_(con) { con_.copy_started(total); }
    ~ProgressScope() { con_.copy_finished(); }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

  private:
    Console& con_;
};

}  // namespace

int copy_block_by_block(BinaryFile& in, BinaryFile& out, std::int64_t left,
                        std::int64_t expected_end, std::string_view label, TransferBuffer& array,
                        Console& con) {
    const std::int64_t total = left;
    // The test comes after the pass: a count of 0 still checks the position.
    do {
        // A full block, or the rest; a negative rest reads nothing and so
        // fails the count check.
        const std::int64_t asked = left >= BLOCK_SIZE ? BLOCK_SIZE : left;
        const std::size_t request = asked > 0 ? static_cast<std::size_t>(asked) : 0;
        const auto got = static_cast<std::int64_t>(in.read(array.data(), request));
        if (got != asked) {
            return report_read(con);
        }
        left -= got;
        out.write(array.data(), static_cast<std::size_t>(got));
        const std::int64_t position = out.tell();
        if (position != expected_end - left) {
            return report_position(con, label, position, expected_end - left);
        }
        con.copy_advanced(total - left);
    } while (left > 0);
    return 0;
}

int COPYBLOCKS(BinaryFile& in, BinaryFile& out, std::int64_t left, std::int64_t expected_end,
               std::string_view label, TransferBuffer& array, Console& con) {
    // Large requests only where every outcome can be derived: an ordinary
    // file standing where it must, and an input that can be sought.
    const std::int64_t out_at = expected_end - left;
    const ProgressScope progress(con, left);
    const std::int64_t in_at = in.failed() ? -1 : in.offset();
    if (left <= 0 || in_at < 0 || !out.is_regular() || out.tell() != out_at) {
        return copy_block_by_block(in, out, left, expected_end, label, array, con);
    }
    return LargeCopy(in, out, left, in_at, out_at, label, array, con).run();
}

}  // namespace zep
