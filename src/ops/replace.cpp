#include "ops/replace.h"

#include <algorithm>

namespace zep {

namespace {

std::string_view message_for(RunFile kind) {
    switch (kind) {
        case RunFile::source:
            return SOURCE_REFUSAL;
        case RunFile::rebuilt:
            return REBUILT_REFUSAL;
        case RunFile::chunk:
        case RunFile::companion:
            break;
    }
    return CHUNK_REFUSAL;
}

}  // namespace

bool RunFiles::refuse_as_stream(std::string_view path, RunFile kind) {
    return refuse_as_stream(identify(std::string(path).c_str()), kind);
}

bool RunFiles::refuse_as_stream(const std::optional<FileId>& id, RunFile kind) {
    if (!id) {
        return false;
    }
    const bool out = con_.out_is(*id);
    const bool err = con_.err_is(*id);
    if (out) {
        con_.silence_out();
    }
    if (err) {
        con_.silence_err();
    }
    if (out || err) {
        con_.err(message_for(kind));
    }
    return out || err;
}

void RunFiles::keep(const FileId& id, RunFile kind) {
    kept_.emplace_back(id, kind);
}

std::string_view RunFiles::refusal(const FileId& id) const {
    // The source's own message where a name reaches it, whatever else it is.
    std::string_view message;
    for (const auto& [kept, kind] : kept_) {
        if (same_file(kept, id) && (message.empty() || kind == RunFile::source)) {
            message = message_for(kind);
        }
    }
    return message;
}

namespace {

// The message when `reached` is a file the run keeps; printed.
bool refused(const RunFiles& protect, const FileId& reached, Console& con) {
    const std::string_view message = protect.refusal(reached);
    if (!message.empty()) {
        con.err(message);
    }
    return !message.empty();
}

}  // namespace

Opened create_or_judge(BinaryFile& out, const char* name,
                       const std::function<const RunFiles&()>& protected_files, Console& con,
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
                        const std::function<const RunFiles&()>& protected_files, Console& con,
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
                        const std::function<const RunFiles&()>& protected_files,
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
