#include "ops/put_back.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "ops/messages.h"
#include "ops/replace.h"
#include "ops/set_walk.h"

namespace zep {

namespace {

bool is_moved_from(const std::vector<Misplaced>& moves, int number) {
    return std::any_of(moves.begin(), moves.end(),
                       [&](const Misplaced& move) { return move.found_at == number; });
}

// Keeps only the moves whose own name is free, or is left by another move
// that is kept: a file there that stays is never renamed over, and a move
// into a name that stays taken cannot be made.
void drop_blocked(std::vector<Misplaced>& moves, const SetSurvey& survey) {
    for (bool dropped = true; dropped;) {
        dropped = false;
        for (auto move = moves.begin(); move != moves.end(); ++move) {
            const auto own = static_cast<std::size_t>(move->number);
            if (survey.chunks[own].present && !is_moved_from(moves, move->number)) {
                moves.erase(move);
                dropped = true;
                break;
            }
        }
    }
}

}  // namespace

std::vector<Misplaced> find_misplaced(const SetSurvey& survey, FileSystem& fs) {
    if (!survey.sums) {
        return {};
    }
    const auto count = static_cast<int>(survey.chunks.size());
    std::vector<Misplaced> moves;
    for (int at = 0; at < count; ++at) {
        const FoundFile& found = survey.chunks[static_cast<std::size_t>(at)];
        if (!found.header) {
            continue;
        }
        const int number = found.header->file_num;
        const bool claimed = std::any_of(moves.begin(), moves.end(), [&](const Misplaced& move) {
            return move.number == number;
        });
        if (number < 0 || number >= count || number == at || claimed ||
            judge_chunk(survey.first, found, number, true)) {
            continue;
        }
        moves.push_back({.found_at = at, .number = number});
    }
    // By their headers first, so that only a chunk that can go back is read.
    drop_blocked(moves, survey);
    std::erase_if(moves, [&](const Misplaced& move) {
        const std::optional<Digest>& line = survey.sums->chunk(move.number);
        const std::optional<Digest> digest =
            digest_of(survey.name.numbered(move.found_at).str(), fs);
        return !line || !digest || *digest != *line;
    });
    drop_blocked(moves, survey);
    return moves;
}

std::vector<int> lost_after(const std::vector<int>& bad, const std::vector<Misplaced>& moves) {
    std::vector<int> lost;
    for (const int number : bad) {
        const bool comes_back = std::any_of(moves.begin(), moves.end(), [&](const Misplaced& move) {
            return move.number == number;
        });
        if (!comes_back) {
            lost.push_back(number);
        }
    }
    for (const Misplaced& move : moves) {
        const bool filled = std::any_of(moves.begin(), moves.end(), [&](const Misplaced& other) {
            return other.number == move.found_at;
        });
        if (!filled && std::find(lost.begin(), lost.end(), move.found_at) == lost.end()) {
            lost.push_back(move.found_at);
        }
    }
    std::sort(lost.begin(), lost.end());
    return lost;
}

namespace {

// One run of renames: each file to go back is at its found name, then
// perhaps at a passing name, then at its own.
class Renames {
  public:
    Renames(const ChunkName& name, const std::vector<Misplaced>& moves, const Run& run)
        : name_(name), moves_(moves), run_(run), done_(moves.size(), false) {
        now_.reserve(moves.size());
        for (const Misplaced& move : moves) {
            now_.push_back(path(move.found_at));
            taken_[static_cast<std::size_t>(move.number)] = is_moved_from(moves, move.number);
        }
    }

    // Every rename made, or every one undone: false with the message printed.
    bool make_all() {
        for (std::size_t left = moves_.size(); left > 0;) {
            const std::optional<std::size_t> next = free_to_go();
            if (next) {
                if (!rename(*next, path(moves_[*next].number))) {
                    return false;
                }
                done_[*next] = true;
                --left;
                continue;
            }
            // Every move left is on a cycle: one of them steps aside, and
            // the name it leaves lets the next go.
            const auto aside = static_cast<std::size_t>(
                std::find(done_.begin(), done_.end(), false) - done_.begin());
            if (!rename(aside, now_[aside] + std::string(kPassingSuffix))) {
                return false;
            }
        }
        run_.fs.keep_renames();
        return true;
    }

    void tell() const {
        std::vector<Misplaced> told = moves_;
        std::sort(told.begin(), told.end(),
                  [](const Misplaced& a, const Misplaced& b) { return a.number < b.number; });
        for (const Misplaced& move : told) {
            run_.con.out("\nCHUNK PUT BACK:\t");
            run_.con.out(path(move.number));
            run_.con.out("\tFOUND AS:\t");
            run_.con.out(path(move.found_at));
        }
    }

  private:
    std::string path(int number) const { return name_.numbered(number).str(); }

    // A move not made whose own name is free.
    std::optional<std::size_t> free_to_go() const {
        for (std::size_t which = 0; which < moves_.size(); ++which) {
            if (!done_[which] && !taken_[static_cast<std::size_t>(moves_[which].number)]) {
                return which;
            }
        }
        return std::nullopt;
    }

    // Held first, so that a signal undoes it; where it fails, every one
    // made so far is undone.
    bool rename(std::size_t which, const std::string& to) {
        FileSystem& fs = run_.fs;
        const char* from = now_[which].c_str();
        const bool held = fs.hold_rename(from, to.c_str());
        const int error = held ? fs.rename_file(from, to.c_str(), Replace::never) : 0;
        if (!held || error != 0) {
            run_.con.err("\nCHUNK NOT PUT BACK:\t");
            run_.con.err(path(moves_[which].number));
            if (!held) {
                print_limit(run_.con, to, "too long a name to give back on a signal");
            } else {
                print_error(run_.con, to, error, NameFrom::command_line);
            }
            (void)fs.undo_renames();
            return false;
        }
        // Its found name is free now, for the chunk that goes there.
        if (now_[which] == path(moves_[which].found_at)) {
            taken_[static_cast<std::size_t>(moves_[which].found_at)] = false;
        }
        now_[which] = to;
        return true;
    }

    const ChunkName& name_;
    const std::vector<Misplaced>& moves_;
    const Run& run_;
    std::vector<std::string> now_;  // where each file to go back is
    std::vector<bool> done_;
    // The names a file still to go elsewhere holds, by number.
    std::vector<bool> taken_ = std::vector<bool>(static_cast<std::size_t>(kMaxChunks), false);
};

}  // namespace

int put_back(const ChunkName& name, const std::vector<Misplaced>& moves, const Run& run) {
    Renames renames(name, moves, run);
    if (!renames.make_all()) {
        return -1;
    }
    renames.tell();
    return 0;
}

}  // namespace zep
