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

namespace {

// The message when `reached` is a file the run keeps; printed.
bool refused(const ProtectedFiles& protect, const FileId& reached, Console& con) {
    const std::string_view message = protect.refusal(reached);
    if (!message.empty()) {
        con.err(message);
    }
    return !message.empty();
}

}  // namespace

Opened create_or_judge(BinaryFile& out, const char* name,
                       const std::function<const ProtectedFiles&()>& protected_files, Console& con,
                       Links links) {
    if (out.open_create_new(name)) {
        return Opened::created;
    }
    // No room, no permission, a read-only medium: nothing is there to ask
    // about, and the file stays closed with the system's reason.
    if (!is_name_taken(out.error())) {
        return Opened::failed;
    }
    // Checked by name before asking, so that nobody is asked about a file
    // that will not be replaced; and again on what the reopen reached,
    // since the name can change while the question waits.
    // A link that reaches a protected file says which file that is.
    if (const auto named = identify(name); named && refused(protected_files(), *named, con)) {
        return Opened::stopped;
    }
    if (links == Links::refuse && is_link(name)) {
        con.err(LINK_REFUSAL);
        return Opened::stopped;
    }
    return Opened::taken;
}

Opened replace_existing(BinaryFile& out, const char* name,
                        const std::function<const ProtectedFiles&()>& protected_files, Console& con,
                        Links links) {
    // The one place where a file is replaced: opened as it is, checked by
    // what it is, and only then cut.
    const ReopenResult reopened = out.open_existing(name, links);
    if (reopened.status == Reopen::link) {
        con.err(LINK_REFUSAL);
        return Opened::stopped;
    }
    if (reopened.status == Reopen::opened && refused(protected_files(), reopened.reached, con)) {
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

Opened open_for_writing(BinaryFile& out, const char* name,
                        const std::function<const ProtectedFiles&()>& protected_files,
                        const std::function<bool()>& ask, Console& con, Links links) {
    const Opened judged = create_or_judge(out, name, protected_files, con, links);
    if (judged != Opened::taken) {
        return judged;
    }
    if (!ask()) {
        return Opened::stopped;
    }
    return replace_existing(out, name, protected_files, con, links);
}

}  // namespace zep
