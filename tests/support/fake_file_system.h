// A file system in memory for the operations, built on the fake file:
// names that lead to files of every kind, second names and symbolic links,
// and faults by call (the Nth open, create, reopen or close fails with a
// system error) and by byte (the fake file's faults, for every open of a
// name). It answers as the system it runs on would: the same error codes,
// and on Windows only ordinary files are read.
//
// Names are looked up exactly as given, in any directory form the run uses
// ("R.TXT", "../R0000000.ZEP"), and case counts; a symbolic link holds the
// name it leads to.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "support/fake_file.h"

namespace zep::test {

enum class FakeCall { open_read, create_new, open_existing, close, rename_file, remove_file };

class FakeFileSystem final : public FileSystem {
  public:
    // A file of `kind` holding `bytes` at `name`, replacing any name there.
    void add(const std::string& name, std::string bytes, FakeKind kind = FakeKind::regular);
    // A second name for the file `existing` reaches.
    void add_link(const std::string& name, const std::string& existing);
    // A symbolic link at `name` to `target`, which need not exist.
    void add_symlink(const std::string& name, const std::string& target);
    void remove(const std::string& name);

    // What the file `name` reaches holds, following links; nothing when no
    // file is there.
    std::optional<std::string> read(const std::string& name) const;
    // Every name, in order.
    std::vector<std::string> list() const;
    // The same with a space between.
    std::string names() const;

    // The `nth` call of `call` from now on (counted from 1, on any name)
    // fails with `code`; a failed close has closed the file all the same.
    void fail(FakeCall call, int nth, int code);
    // Every call of `call` on `name` fails with `code`.
    void fail_at(FakeCall call, const std::string& name, int code);
    // The fake file's faults, for every open of `name`.
    void set_faults(const std::string& name, const FakeFaults& faults);
    // Runs `action` just before the `nth` call of `call` from now on, as
    // another program would act while the run waits for an answer.
    void before(FakeCall call, int nth, std::function<void()> action);
    // Whether a call has failed by a fault set above.
    bool faulted() const { return faulted_; }

    FilePtr open_read(const char* path, Links links) override;
    FilePtr create_new(const char* path) override;
    Reopened open_existing(const char* path, Links links) override;
    std::optional<FileId> identify(const char* path) override;
    bool is_link(const char* path) override;
    FileKind kind_of(const char* path) override;
    int rename_file(const char* from, const char* to, Replace replace) override;
    int remove_file(const char* path) override;
    FilePtr create_passing(const char* path) override;
    void keep_on_signal(const char* path) override;
    bool hold_rename(const char* from, const char* to) override;
    int undo_renames() override;
    void keep_renames() override;

    // Every name a signal would take away now, a space between.
    std::string removed_on_signal() const;
    // Every rename a signal would undo now, "FROM>TO", a space between.
    std::string undone_on_signal() const;

  private:
    struct Entry {
        std::shared_ptr<FakeNode> node;  // none for a symbolic link
        std::string link_to;
    };
    struct Fault {
        FakeCall call;
        int at;  // the call's count; 0: every call on `name`
        std::string name;
        int code;
    };
    struct Action {
        FakeCall call;
        int at;
        std::function<void()> run;
    };

    // Counts the call, runs what is due before it, and gives the error it
    // is to fail with, or 0.
    int take(FakeCall call, const std::string& name);
    // The file `name` reaches, following symbolic links; null for none.
    std::shared_ptr<FakeNode> resolve(const std::string& name) const;
    // The name a symbolic link at `name` finally leads to.
    std::string target_of(const std::string& name) const;
    std::shared_ptr<FakeNode> create(const std::string& name);
    FilePtr open(const std::string& name, std::shared_ptr<FakeNode> node);

    std::map<std::string, Entry> names_;
    std::vector<Fault> faults_;
    std::vector<Action> actions_;
    std::map<std::string, FakeFaults> byte_faults_;
    std::map<FakeCall, int> calls_;
    bool faulted_ = false;
    std::vector<std::string> on_signal_;
    std::vector<std::pair<std::string, std::string>> renames_held_;
};

}  // namespace zep::test
