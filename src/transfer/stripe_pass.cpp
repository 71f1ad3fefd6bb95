/*
 * Reads several source files stripe by stripe, combines them into output stripes and hashes all of
 * the files in the same pass. The calling thread reads and combines; the hash worker's lanes hash,
 * and also write the output stripes. Sources and outputs are numbered in the order they were
 * added, and these numbers select the code's coefficients, the held buffers and the lanes. Files
 * are added first, then run() does the pass, then finish() closes each output, and written() is
 * meaningful after that.
 */
#include "transfer/stripe_pass.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "transfer/parity.h"

namespace zep {

void XorCode::combine(std::span<char> into, std::span<const char> bytes, std::size_t /*source*/,
                      std::size_t /*output*/) const {
    xor_into(into, bytes);
}

// Leaves a core for the reading thread, within 2 to kMaxLanes: 3 files on 4 cores give 3 lanes, 10
// files on 8 cores give 4. hardware_concurrency() may return 0 where it is unknown, hence the
// floor of 1.
std::size_t hash_lanes(std::size_t files) {
    const std::size_t cores = std::max<std::size_t>(std::thread::hardware_concurrency(), 1);
    return std::clamp<std::size_t>(std::min(files, cores - 1), 2, HashWorker::kMaxLanes);
}

StripePass::StripePass(const StripeCode& code, std::int64_t stripe, std::size_t slots)
    : code_(code), stripe_(static_cast<std::size_t>(stripe)), slots_(slots) {}

// Each source has its own allocation, so the returned reference and the digest's address survive
// later additions. The file must already stand just past `head`, which is hashed from memory and
// not read again.
StripeSource& StripePass::add(FilePtr file, std::string_view head, std::int64_t data) {
    auto source = std::make_unique<StripeSource>();
    source->file = std::move(file);
    source->data = data;
    source->head = head;
    sources_.push_back(std::move(source));
    return *sources_.back();
}

void StripePass::write_to(StripeOutput output) {
    auto made = std::make_unique<Output>();
    made->given = std::move(output);
    outputs_.push_back(std::move(made));
}

// Counts whatever follows the data too, since hash_the_rest() reads it. A file shorter than its
// head counts as 0.
std::int64_t StripePass::to_read() const {
    std::int64_t total = 0;
    for (const auto& source : sources_) {
        total += std::max<std::int64_t>(
            source->file->size() - static_cast<std::int64_t>(source->head.size()), 0);
    }
    return total;
}

void StripePass::run(std::int64_t data_size, const CopyAdvanced& advanced) {
    advanced_ = &advanced;
    worker_.emplace(hash_lanes(sources_.size() + outputs_.size()));
    for (std::size_t k = 0; k < sources_.size(); ++k) {
        hash_into(&sources_[k]->digest, k);
        worker_->take(sources_[k]->head);
    }
    for (std::size_t j = 0; j < outputs_.size(); ++j) {
        Output& output = *outputs_[j];
        if (output.given.file != nullptr) {
            // Written here before any stripe is handed over, so the lane that later writes this
            // file continues behind the head.
            output.given.file->write(output.given.head.data(), output.given.head.size());
        }
        hash_output(output, sources_.size() + j);
        worker_->take(output.given.head);
    }
    combined_.assign(outputs_.size(), nullptr);
    // The last stripe may be short: 10 bytes in stripes of 4 go as 4, 4 and 2.
    for (std::int64_t at = 0, turn = 0; at < data_size; at += stripe_size(), ++turn) {
        const auto size = static_cast<std::size_t>(std::min(stripe_size(), data_size - at));
        // Two held buffers an output, by turns: the stripe before may still
        // be hashed while this one is combined.
        held_turn_ = static_cast<std::size_t>(turn % 2);
        for (std::size_t j = 0; j < outputs_.size(); ++j) {
            combined_[j] = worker_->hold(2 * j + held_turn_, size);
            // combine_all() adds to what is there, so the last use's bytes must go.
            std::memset(combined_[j], 0, size);
        }
        for (std::size_t k = 0; k < sources_.size(); ++k) {
            read_stripe(*sources_[k], k, at, size);
        }
        for (std::size_t j = 0; j < outputs_.size(); ++j) {
            write_stripe(j, at, size);
        }
    }
    // What follows the data is the file's too: a chunk too long is not
    // the one its line names.
    for (std::size_t k = 0; k < sources_.size(); ++k) {
        hash_the_rest(*sources_[k], k);
    }
    // Only after this may the digests be read and the output files be used by this thread again.
    worker_->wait();
    advanced_ = nullptr;
}

// Call it once for an output, after run(). With `self`, the checksum of everything up to and
// including the tail is appended to the tail, and the final digest covers that checksum as well.
Digest StripePass::finish(std::size_t which, std::string tail) {
    Output& output = *outputs_[which];
    output.digest.update(tail.data(), tail.size());
    if (output.given.self) {
        const Digest self = output.digest.so_far();
        output.digest.update(self.data(), self.size());
        tail.append(reinterpret_cast<const char*>(self.data()), self.size());
    }
    output.tail = static_cast<std::int64_t>(tail.size());
    if (output.given.file != nullptr) {
        output.given.file->write(tail.data(), tail.size());
    }
    return output.digest.finish();
}

bool StripePass::written(std::size_t which) const {
    const Output& output = *outputs_[which];
    const OpenFile* file = output.given.file;
    // A head of 64, data of 1000 and a closing part of 32 must leave the file at 1096. An output
    // without a file is only hashed and counts as written.
    return file == nullptr ||
           (!file->failed() &&
            file->write_position() == static_cast<std::int64_t>(output.given.head.size()) +
                                          output.given.data + output.tail);
}

void StripePass::hash_into(Sha256* digest, std::size_t lane_turn) {
    // The same turn gives the same lane all through the pass, which keeps a file's bytes in order:
    // with 4 lanes, turn 10 is lane 2.
    worker_->into_lane(lane_turn % worker_->lanes(), digest);
}

void StripePass::hash_output(Output& output, std::size_t lane_turn) {
    hash_into(&output.digest, lane_turn);
}

void StripePass::read_stripe(StripeSource& source, std::size_t which, std::int64_t at,
                             std::size_t size) {
    // A source whose data has ended adds nothing, just as if it went on in zeros.
    if (source.failed || source.data <= at) {
        return;
    }
    const auto want =
        static_cast<std::size_t>(std::min(static_cast<std::int64_t>(size), source.data - at));
    char* buffer = worker_->lend(want, slots_);
    const std::size_t got = source.file->read(buffer, want);
    advance(got);
    code_.combine_all(combined_, {buffer, got}, which);
    hash_into(&source.digest, which);
    worker_->hand(got);
    // The bytes that did arrive are combined and hashed, and the pass goes on with the other
    // sources. The outputs then lack the rest of this one, so the caller has to look at `failed`.
    if (got < want) {
        source.failed = true;
        source.error = source.file->error();
    }
}

void StripePass::write_stripe(std::size_t which, std::int64_t at, std::size_t size) {
    Output& output = *outputs_[which];
    if (at >= output.given.data) {
        return;
    }
    // Cuts the stripe to the output's own length: with 10 bytes of data, the stripe at 8 keeps 2
    // even if longer sources filled more.
    const auto kept =
        static_cast<std::size_t>(std::min(static_cast<std::int64_t>(size), output.given.data - at));
    hash_output(output, sources_.size() + which);
    worker_->hand_held(2 * which + held_turn_, kept, output.given.file);
}

// These bytes go into the digest but not into any output. A file ending exactly on a full read
// takes one more read of 0 bytes, for which hand() does nothing.
void StripePass::hash_the_rest(StripeSource& source, std::size_t which) {
    while (!source.failed) {
        char* buffer = worker_->lend(stripe_, slots_);
        const std::size_t got = source.file->read(buffer, stripe_);
        advance(got);
        hash_into(&source.digest, which);
        worker_->hand(got);
        if (got < stripe_) {
            break;
        }
    }
}

void StripePass::advance(std::size_t bytes) {
    read_ += static_cast<std::int64_t>(bytes);
    // An empty std::function throws when called, so it is tested as well as the pointer.
    if (advanced_ != nullptr && *advanced_) {
        (*advanced_)(read_);
    }
}

}  // namespace zep
