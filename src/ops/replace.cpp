#include "ops/replace.h"

#include <algorithm>

namespace zep {

bool refuse_if_stream(Console& con, const std::optional<FileId>& id, std::string_view message) {
    if (!id) {
        return false;
    }
    const bool out = con.out_is(*id);
    const bool err = con.err_is(*id);
    if (out) {
        con.silence_out();
    }
    if (err) {
        con.silence_err();
    }
    if (out || err) {
        con.err(message);
    }
    return out || err;
}

void ProtectedFiles::add_source(const FileId& id) {
    source_ = id;
    ids_.push_back(id);
}

void ProtectedFiles::add_chunk(const FileId& id) {
    ids_.push_back(id);
}

std::string_view ProtectedFiles::refusal(const FileId& id) const {
    if (source_ && same_file(*source_, id)) {
        return SOURCE_REFUSAL;
    }
    if (any_same_file(ids_, id)) {
        return CHUNK_REFUSAL;
    }
    return {};
}

Opened open_for_writing(BinaryFile& out, const char* name,
                        const std::function<const ProtectedFiles&()>& protected_files,
                        const std::function<bool()>& ask, Console& con, Links links) {
    if (out.open_create_new(name)) {
        return Opened::created;
    }
    // No room, no permission, a read-only medium: nothing is there to ask
    // about, and the file stays closed with the system's reason.
    if (!is_name_taken(out.error())) {
        return Opened::failed;
    }
    const ProtectedFiles& protect = protected_files();
    const auto refused = [&](const FileId& reached) {
        const std::string_view message = protect.refusal(reached);
        if (!message.empty()) {
            con.err(message);
        }
        return !message.empty();
    };
    // Checked by name before asking, so that nobody is asked about a file
    // that will not be replaced; and again on what the reopen reached,
    // since the name can change while the question waits.
    // A link that reaches a protected file says which file that is.
    if (const auto named = identify(name); named && refused(*named)) {
        return Opened::stopped;
    }
    if (links == Links::refuse && is_link(name)) {
        con.err(LINK_REFUSAL);
        return Opened::stopped;
    }
    if (!ask()) {
        return Opened::stopped;
    }
    // The one place where a file is replaced: opened as it is, checked by
    // what it is, and only then cut.
    const ReopenResult reopened = out.open_existing(name, links);
    if (reopened.status == Reopen::link) {
        con.err(LINK_REFUSAL);
        return Opened::stopped;
    }
    if (reopened.status == Reopen::opened && refused(reopened.reached)) {
        (void)out.close();
        return Opened::stopped;
    }
    // Only ordinary files have a length to cut; devices are written as
    // they are.
    if (reopened.status == Reopen::opened && out.is_regular() && !out.truncate_to(0)) {
        out.give_up();
    }
    return Opened::replaced;
}

}  // namespace zep
