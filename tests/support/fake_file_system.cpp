/*
 * Keeps a map from exact names to shared nodes and answers the file operations from it, so second
 * names and open files of one node see the same bytes. Opens, creates, renames and removals first
 * pass through `take`, which counts the call, runs due actions and picks a set error; only then is
 * the map consulted. Opening and identifying follow symbolic links through `resolve`, while
 * renaming and removing act on the name itself. What a signal would undo is recorded in two lists
 * beside the map.
 */
#include "support/fake_file_system.h"

#include <algorithm>
#include <utility>

#include "support/system_codes.h"

namespace zep::test {

namespace {

// Links followed before a name counts as a loop, as the systems do.
constexpr int kMostLinks = 8;

// What an open for reading takes: on Windows only ordinary files.
bool readable(FakeKind kind) {
#if defined(_WIN32)
    return kind == FakeKind::regular;
#else
    return kind == FakeKind::regular || kind == FakeKind::block_device;
#endif
}

}  // namespace

void FakeFileSystem::add(const std::string& name, std::string bytes, FakeKind kind) {
    // A fresh node with a new serial: a file opened under this name earlier keeps the old node and
    // its bytes.
    names_[name] = Entry{
        std::make_shared<FakeNode>(FakeNode{std::move(bytes), kind, 1, next_fake_serial()}), {}};
}

void FakeFileSystem::add_link(const std::string& name, const std::string& existing) {
    // Resolved first, so a second name for a symbolic link shares the file it leads to. Without
    // such a file nothing is added.
    const std::shared_ptr<FakeNode> node = resolve(existing);
    if (node) {
        ++node->links;
        names_[name] = Entry{node, {}};
    }
}

void FakeFileSystem::add_symlink(const std::string& name, const std::string& target) {
    // The null node is what marks an entry as a symbolic link everywhere below.
    names_[name] = Entry{nullptr, target};
}

void FakeFileSystem::remove(const std::string& name) {
    const auto found = names_.find(name);
    if (found == names_.end()) {
        return;
    }
    if (found->second.node) {
        --found->second.node->links;
    }
    // Only the name goes; a file still open shares the node and keeps its bytes.
    names_.erase(found);
}

std::optional<std::string> FakeFileSystem::read(const std::string& name) const {
    const std::shared_ptr<FakeNode> node = resolve(name);
    if (!node) {
        return std::nullopt;
    }
    return node->bytes;
}

std::vector<std::string> FakeFileSystem::list() const {
    std::vector<std::string> all;
    for (const auto& [name, entry] : names_) {
        all.push_back(name);
    }
    return all;
}

std::string FakeFileSystem::names() const {
    std::string all;
    for (const std::string& name : list()) {
        all += (all.empty() ? "" : " ") + name;
    }
    return all;
}

void FakeFileSystem::fail(FakeCall call, int nth, int code) {
    // Counted from the calls already made: after two opens, `nth` 1 is stored as 3.
    faults_.push_back({call, calls_[call] + nth, {}, code});
}

void FakeFileSystem::fail_at(FakeCall call, const std::string& name, int code) {
    // Counts start at 1, so 0 never matches one and can stand for a fault by name.
    faults_.push_back({call, 0, name, code});
}

void FakeFileSystem::set_faults(const std::string& name, const FakeFaults& faults) {
    byte_faults_[name] = faults;
}

void FakeFileSystem::before(FakeCall call, int nth, std::function<void()> action) {
    actions_.push_back({call, calls_[call] + nth, std::move(action)});
}

int FakeFileSystem::take(FakeCall call, const std::string& name) {
    // Actions run before the faults are searched and before the caller looks at the names, so a
    // file an action adds is seen by this very call.
    const int count = ++calls_[call];
    for (const Action& action : actions_) {
        if (action.call == call && action.at == count) {
            action.run();
        }
    }
    // The first matching fault in the order they were set decides the code.
    for (const Fault& fault : faults_) {
        if (fault.call == call && (fault.at == 0 ? fault.name == name : fault.at == count)) {
            faulted_ = true;
            return fault.code;
        }
    }
    return 0;
}

// Gives the last name even when nothing is there, which lets an open create a dangling link's
// target. Seven links in a row still reach their end on the eighth pass; an eighth link uses up
// the passes and gives the empty name.
std::string FakeFileSystem::target_of(const std::string& name) const {
    std::string at = name;
    for (int followed = 0; followed < kMostLinks; ++followed) {
        const auto found = names_.find(at);
        if (found == names_.end() || found->second.node) {
            return at;
        }
        at = found->second.link_to;
    }
    return {};
}

std::shared_ptr<FakeNode> FakeFileSystem::resolve(const std::string& name) const {
    const auto found = names_.find(target_of(name));
    return found == names_.end() ? nullptr : found->second.node;
}

std::shared_ptr<FakeNode> FakeFileSystem::create(const std::string& name) {
    add(name, {});
    return names_[name].node;
}

FilePtr FakeFileSystem::open(const std::string& name, std::shared_ptr<FakeNode> node) {
    const auto faults = byte_faults_.find(name);
    // Byte faults are copied at the open, so later changes for the name miss this file. The close
    // is counted under the name opened, not a link's target, and its callback needs this file
    // system still alive.
    return std::make_unique<FakeFile>(std::move(node),
                                      faults == byte_faults_.end() ? FakeFaults{} : faults->second,
                                      [this, name] { return take(FakeCall::close, name); });
}

FilePtr FakeFileSystem::open_read(const char* path, Links links) {
    if (const int code = take(FakeCall::open_read, path); code != 0) {
        return FakeFile::failed_open(code);
    }
    if (links == Links::refuse && is_link(path)) {
        return FakeFile::failed_open(codes::kLinkRefused);
    }
    std::shared_ptr<FakeNode> node = resolve(path);
    if (!node) {
        return FakeFile::failed_open(codes::kMissing);
    }
    if (!readable(node->kind)) {
        // Failed, but with no system error to report: the name exists and its kind is what rules
        // it out.
        return FakeFile::failed_open(0);
    }
    return open(path, std::move(node));
}

FilePtr FakeFileSystem::create_new(const char* path) {
    if (const int code = take(FakeCall::create_new, path); code != 0) {
        return FakeFile::failed_open(code);
    }
    // No directory holds a file without a name.
    if (*path == '\0') {
        return FakeFile::failed_open(codes::kMissing);
    }
    // A symbolic link counts as the name taken, wherever it leads.
    if (names_.contains(path)) {
        return FakeFile::failed_open(codes::kNameTaken);
    }
    return open(path, create(path));
}

Reopened FakeFileSystem::open_existing(const char* path, Links links) {
    if (const int code = take(FakeCall::open_existing, path); code != 0) {
        return {FakeFile::failed_open(code), Reopen::failed, {}};
    }
    if (links == Links::refuse && is_link(path)) {
        return {FakeFile::failed_open(0), Reopen::link, {}};
    }
    std::shared_ptr<FakeNode> node = resolve(path);
    if (!node) {
        // Created where the name, or the link at it, leads.
        const std::string target = target_of(path);
        // Must come before the test of `target`: an empty path leads to itself and would otherwise
        // be reported as a loop of links.
        if (*path == '\0') {
            return {FakeFile::failed_open(codes::kMissing), Reopen::failed, {}};
        }
        if (target.empty()) {
            return {FakeFile::failed_open(codes::kLinkRefused), Reopen::failed, {}};
        }
        // The link stays as it is; the new file appears under the name it leads to.
        node = create(target);
    }
    if (node->kind == FakeKind::directory || node->kind == FakeKind::fifo) {
        return {FakeFile::failed_open(0), Reopen::failed, {}};
    }
    // Taken before the return, which moves `node` away.
    const FileId reached{kFakeVolume, node->serial, 0};
    return {open(path, std::move(node)), Reopen::opened, reached};
}

std::optional<FileId> FakeFileSystem::identify(const char* path) {
    const std::shared_ptr<FakeNode> node = resolve(path);
    if (!node) {
        return std::nullopt;
    }
    // The serial belongs to the node, so hard links and symbolic links to one file give equal ids.
    return FileId{kFakeVolume, node->serial, 0};
}

FileKind FakeFileSystem::kind_of(const char* path) {
    const std::shared_ptr<FakeNode> node = resolve(path);
    if (!node) {
        return FileKind::missing;
    }
    switch (node->kind) {
        case FakeKind::regular:
            return FileKind::file;
        case FakeKind::directory:
            return FileKind::directory;
        case FakeKind::fifo:
            return FileKind::fifo;
        default:
            return FileKind::device;
    }
}

bool FakeFileSystem::is_link(const char* path) {
    const auto found = names_.find(path);
    // True for dangling and looping links too, since the target is not looked up.
    return found != names_.end() && !found->second.node;
}

int FakeFileSystem::rename_file(const char* from, const char* to, Replace replace) {
    if (const int code = take(FakeCall::rename_file, from); code != 0) {
        return code;
    }
    const auto found = names_.find(from);
    if (found == names_.end()) {
        return codes::kMissing;
    }
    if (replace == Replace::never && names_.contains(to)) {
        return codes::kNameTaken;
    }
    // The entry is held aside and its old name erased before `to` is removed. Renaming a name to
    // itself thus finds nothing to remove, and the link count stays right. A symbolic link moves
    // as a link.
    Entry moved = found->second;
    names_.erase(found);
    remove(to);
    names_[to] = std::move(moved);
    return 0;
}

int FakeFileSystem::remove_file(const char* path) {
    if (const int code = take(FakeCall::remove_file, path); code != 0) {
        return code;
    }
    if (!names_.contains(path)) {
        return codes::kMissing;
    }
    remove(path);
    return 0;
}

FilePtr FakeFileSystem::create_passing(const char* path) {
    // Counts as a `create_new` call, so faults and actions set on that call apply here; a failed
    // create records no name.
    FilePtr file = create_new(path);
    if (file->is_open()) {
        on_signal_.emplace_back(path);
    }
    return file;
}

void FakeFileSystem::keep_on_signal(const char* path) {
    std::erase(on_signal_, std::string(path));
}

bool FakeFileSystem::hold_rename(const char* from, const char* to) {
    renames_held_.emplace_back(from, to);
    return true;
}

// As the system undoes them: the last first, each only into a free name,
// and a rename never made passed over. Faults set on renames apply.
int FakeFileSystem::undo_renames() {
    int first_error = 0;
    while (!renames_held_.empty()) {
        // A copy, so the names outlive the `pop_back` below. With A>B then B>C held, C goes back
        // to B first, which frees C and lets B return to A.
        const auto [from, to] = renames_held_.back();
        const int error = rename_file(to.c_str(), from.c_str(), Replace::never);
        // A missing source means the rename was never made or is already undone. Other errors do
        // not stop the loop; the first is kept and the remaining renames are still tried.
        if (error != 0 && error != codes::kMissing && first_error == 0) {
            first_error = error;
        }
        renames_held_.pop_back();
    }
    return first_error;
}

void FakeFileSystem::keep_renames() {
    // Only forgets the records; the renamed files stay where they are.
    renames_held_.clear();
}

std::string FakeFileSystem::undone_on_signal() const {
    std::string renames;
    for (const auto& [from, to] : renames_held_) {
        renames += (renames.empty() ? "" : " ") + from + ">" + to;
    }
    return renames;
}

std::string FakeFileSystem::removed_on_signal() const {
    std::string names;
    for (const std::string& name : on_signal_) {
        names += (names.empty() ? "" : " ") + name;
    }
    return names;
}

}  // namespace zep::test
