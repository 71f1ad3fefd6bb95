#include "ops/replace.h"

#include <algorithm>

#include "ops/messages.h"

namespace zep {

namespace {

std::string_view message_for(RunFile kind) {
    switch (kind) {
        case RunFile::source:
            return kSourceRefusalText;
        case RunFile::rebuilt:
            return kRebuiltRefusalText;
        case RunFile::chunk:
        case RunFile::companion:
            break;
    }
    return kChunkRefusalText;
}

}  // namespace

bool RunFiles::refuse_as_stream(std::string_view path, RunFile kind) {
    return refuse_as_stream(run_.fs.identify(std::string(path).c_str()), kind);
}

bool RunFiles::refuse_as_stream(const std::optional<FileId>& id, RunFile kind) {
    if (!id) {
        return false;
    }
    Console& con = run_.con;
    const bool out = con.out_is(*id);
    const bool err = con.err_is(*id);
    if (out) {
        con.silence_out();
    }
    if (err) {
        con.silence_err();
    }
    if (out || err) {
        con.err(message_for(kind));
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

Opened create_or_judge(FilePtr& out, const char* name,
                       const std::function<const RunFiles&()>& protected_files, const Run& run,
                       Links links) {
    out = run.fs.create_new(name);
    if (out->is_open()) {
        return Opened::created;
    }
    // No room, no permission, a read-only medium: nothing is there to ask
    // about, and the file stays closed with the system's reason.
    if (!is_name_taken(out->error())) {
        return Opened::failed;
    }
    // Checked by name before asking, so that nobody is asked about a file
    // that will not be replaced; and again on what the reopen reached,
    // since the name can change while the question waits.
    // A link that reaches a protected file says which file that is.
    if (const auto named = run.fs.identify(name);
        named && refused(protected_files(), *named, run.con)) {
        return Opened::stopped;
    }
    if (links == Links::refuse && run.fs.is_link(name)) {
        run.con.err(kLinkRefusalText);
        return Opened::stopped;
    }
    return Opened::taken;
}

Opened replace_existing(FilePtr& out, const char* name,
                        const std::function<const RunFiles&()>& protected_files, const Run& run,
                        Links links) {
    // The one place where a file is replaced: opened as it is, checked by
    // what it is, and only then cut.
    Reopened reopened = run.fs.open_existing(name, links);
    out = std::move(reopened.file);
    if (reopened.status == Reopen::link) {
        run.con.err(kLinkRefusalText);
        return Opened::stopped;
    }
    if (reopened.status == Reopen::opened &&
        refused(protected_files(), reopened.reached, run.con)) {
        (void)out->close();
        return Opened::stopped;
    }
    // Only ordinary files have a length to cut; devices are written as
    // they are.
    if (reopened.status == Reopen::opened && out->is_regular() && !out->truncate_to(0)) {
        out->give_up();
    }
    return Opened::replaced;
}

Opened open_for_writing(FilePtr& out, const char* name,
                        const std::function<const RunFiles&()>& protected_files,
                        const std::function<bool()>& ask, const Run& run, Links links) {
    const Opened judged = create_or_judge(out, name, protected_files, run, links);
    if (judged != Opened::taken) {
        return judged;
    }
    if (!ask()) {
        return Opened::stopped;
    }
    return replace_existing(out, name, protected_files, run, links);
}

PassingFile::PassingFile(FileSystem& fs, Console& con, std::string path)
    : fs_(fs),
      con_(con),
      path_(std::move(path)),
      file_(fs.create_passing(path_.c_str())),
      made_(file_->is_open()) {}

PassingFile::~PassingFile() {
    if (!made_) {
        return;
    }
    (void)file_->close();
    if (!placed_) {
        print_error(con_, path_, fs_.remove_file(path_.c_str()), NameFrom::command_line);
    }
    fs_.keep_on_signal(path_.c_str());
}

int PassingFile::place(const std::string& to, Replace replace) {
    close_failed_ = !file_->close();
    if (close_failed_) {
        return file_->error() != 0 ? file_->error() : -1;
    }
    const int error = fs_.rename_file(path_.c_str(), to.c_str(), replace);
    placed_ = error == 0;
    return error;
}

Placed write_by_rename(const std::string& path, std::string_view text,
                       const std::optional<FileId>& replacing, FileSystem& fs, Console& con) {
    PassingFile passing(fs, con, path + std::string(kPassingSuffix));
    OpenFile& file = passing.file();
    if (!file.is_open()) {
        return {.error = file.error() != 0 ? file.error() : -1,
                .at = passing.path(),
                .left_behind = is_name_taken(file.error())};
    }
    file.write(text.data(), text.size());
    if (file.failed()) {
        return {.error = file.error() != 0 ? file.error() : -1, .at = passing.path()};
    }
    if (replacing) {
        // A rename takes the place of whatever has the name: it must still
        // be the file that was judged replaceable.
        const std::optional<FileId> now = fs.identify(path.c_str());
        if (!now || !same_file(*now, *replacing)) {
            return {.error = -1, .at = path, .changed = true};
        }
    }
    const int error = passing.place(path, replacing ? Replace::existing : Replace::never);
    return {.error = error, .at = passing.close_failed() ? passing.path() : path};
}

}  // namespace zep
