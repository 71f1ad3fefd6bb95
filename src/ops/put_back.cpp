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

int put_back(const ChunkName& name, const std::vector<Misplaced>& moves, const Run& run) {
    FileSystem& fs = run.fs;
    Console& con = run.con;
    // Where each file to go back is now: its found name, or a passing name.
    std::vector<std::string> now;
    std::vector<bool> taken(static_cast<std::size_t>(kMaxChunks), false);
    now.reserve(moves.size());
    for (const Misplaced& move : moves) {
        now.push_back(name.numbered(move.found_at).str());
        taken[static_cast<std::size_t>(move.number)] = is_moved_from(moves, move.number);
    }
    const auto rename = [&](std::size_t which, const std::string& to) {
        const std::string own = name.numbered(moves[which].number).str();
        const int error = !fs.hold_rename(now[which].c_str(), to.c_str())
                              ? -1
                              : fs.rename_file(now[which].c_str(), to.c_str(), Replace::never);
        if (error != 0) {
            con.err("\nCHUNK NOT PUT BACK:\t");
            con.err(own);
            if (error < 0) {
                print_limit(con, to, "too long a name to give back on a signal");
            } else {
                print_error(con, to, error, NameFrom::command_line);
            }
            (void)fs.undo_renames();
            return false;
        }
        // Its found name is free now, for the chunk that goes there.
        if (now[which] == name.numbered(moves[which].found_at).str()) {
            taken[static_cast<std::size_t>(moves[which].found_at)] = false;
        }
        now[which] = to;
        return true;
    };
    std::vector<bool> done(moves.size(), false);
    for (std::size_t left = moves.size(); left > 0;) {
        // A chunk whose own name is free goes there; where none is, every
        // move left is on a cycle, and one of them steps aside first.
        std::optional<std::size_t> next;
        for (std::size_t which = 0; which < moves.size() && !next; ++which) {
            if (!done[which] && !taken[static_cast<std::size_t>(moves[which].number)]) {
                next = which;
            }
        }
        if (!next) {
            const auto aside =
                static_cast<std::size_t>(std::find(done.begin(), done.end(), false) - done.begin());
            if (!rename(aside, now[aside] + std::string(kPassingSuffix))) {
                return -1;
            }
            continue;
        }
        if (!rename(*next, name.numbered(moves[*next].number).str())) {
            return -1;
        }
        done[*next] = true;
        --left;
    }
    fs.keep_renames();
    std::vector<Misplaced> told = moves;
    std::sort(told.begin(), told.end(),
              [](const Misplaced& a, const Misplaced& b) { return a.number < b.number; });
    for (const Misplaced& move : told) {
        con.out("\nCHUNK PUT BACK:\t");
        con.out(name.numbered(move.number).str());
        con.out("\tFOUND AS:\t");
        con.out(name.numbered(move.found_at).str());
    }
    return 0;
}

}  // namespace zep
