#include "ops/replace.h"

#include <algorithm>

namespace zep {

void ProtectedFiles::add_source(const FileId& id) {
    source_ = id;
    ids_.push_back(id);
}

void ProtectedFiles::add_chunk(const FileId& id) {
    ids_.push_back(id);
}

std::string_view ProtectedFiles::refusal(const FileId& id) const {
    if (source_ && *source_ == id) {
        return "\nWOULD OVERWRITE THE SOURCE FILE!!!";
    }
    if (std::find(ids_.begin(), ids_.end(), id) != ids_.end()) {
        return "\nWOULD OVERWRITE A CHUNK FILE!!!";
    }
    return {};
}

Opened open_for_writing(BinaryFile& out, const char* name,
                        const std::function<const ProtectedFiles&()>& protected_files,
                        const std::function<bool()>& ask, Console& con) {
    if (out.open_create_new(name)) {
        return Opened::created;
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
    if (const auto named = identify(name); named && refused(*named)) {
        return Opened::stopped;
    }
    if (!ask()) {
        return Opened::stopped;
    }
    const ReopenResult reopened = out.open_truncate(name, protect.ids());
    if (reopened.status == Reopen::protected_file && refused(reopened.reached)) {
        return Opened::stopped;
    }
    return Opened::replaced;
}

}  // namespace zep
