// One contract for both file systems: what the system's own answers in a
// real directory, the in-memory one the operations' tables run over must
// answer too, or those tables would prove a program that does not run.
#include "platform/file_system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/fake_file_system.h"
#include "support/system_codes.h"
#include "support/temp_dir.h"

namespace zep::test {
namespace {

// Names made ready for one of the two file systems.
class World {
  public:
    // Contract deletes its world through this base, so the destructor must be virtual for the
    // temporary directory or the fake to be cleaned up.
    virtual ~World() = default;
    virtual FileSystem& fs() = 0;
    // The path the file system is given for `name`.
    virtual std::string at(const std::string& name) const = 0;
    virtual void file(const std::string& name, const std::string& bytes) = 0;
    virtual void directory(const std::string& name) = 0;
    virtual void fifo(const std::string& name) = 0;
    // The target is another name in the same world and need not exist; a dangling link is made
    // this way.
    virtual void symlink(const std::string& name, const std::string& target) = 0;
    virtual void link(const std::string& name, const std::string& existing) = 0;
};

class RealWorld final : public World {
  public:
    // The system's file system is shared, so what keeps tests apart is the temporary directory
    // that at() puts in front of each name.
    FileSystem& fs() override { return system_files(); }
    std::string at(const std::string& name) const override { return dir_ / name; }
    void file(const std::string& name, const std::string& bytes) override {
        write_file(at(name), bytes);
    }
    void directory(const std::string& name) override {
        // A fatal assertion returns from this helper alone, not from the test that called it,
        // which carries on with the failure recorded.
        ASSERT_EQ(::mkdir(at(name).c_str(), 0755), 0);
    }
    void fifo(const std::string& name) override { ASSERT_EQ(::mkfifo(at(name).c_str(), 0644), 0); }
    void symlink(const std::string& name, const std::string& target) override {
        // The system call takes the target first and the new name second, the reverse of this
        // method's parameters.
        ASSERT_EQ(::symlink(at(target).c_str(), at(name).c_str()), 0);
    }
    void link(const std::string& name, const std::string& existing) override {
        ASSERT_EQ(::link(at(existing).c_str(), at(name).c_str()), 0);
    }

  private:
    TempDir dir_;
};

class MemoryWorld final : public World {
  public:
    FileSystem& fs() override { return fs_; }
    // The fake is given names exactly as they were added, so no directory is put in front.
    std::string at(const std::string& name) const override { return name; }
    void file(const std::string& name, const std::string& bytes) override { fs_.add(name, bytes); }
    void directory(const std::string& name) override { fs_.add(name, "", FakeKind::directory); }
    void fifo(const std::string& name) override { fs_.add(name, "", FakeKind::fifo); }
    void symlink(const std::string& name, const std::string& target) override {
        fs_.add_symlink(name, target);
    }
    void link(const std::string& name, const std::string& existing) override {
        fs_.add_link(name, existing);
    }

  private:
    FakeFileSystem fs_;
};

// Whether both are known and one file.
bool same(const std::optional<FileId>& a, const std::optional<FileId>& b) {
    // An unknown id matches nothing, not even another unknown one, so two failed lookups can't
    // pass as one file.
    return a && b && same_file(*a, *b);
}

struct WorldKind {
    const char* name;
    // A factory instead of a ready world: the parameter is shared by all tests of its row, and
    // each needs an empty world of its own.
    std::function<std::unique_ptr<World>()> make;
};

// Runs every test body once per world. Tests set names up through w() and must pass them through
// at() before handing them to fs(), or the real file system would look in the current directory.
class Contract : public ::testing::TestWithParam<WorldKind> {
  protected:
    void SetUp() override { world_ = GetParam().make(); }
    World& w() { return *world_; }
    FileSystem& fs() { return world_->fs(); }
    std::string at(const std::string& name) { return world_->at(name); }

  private:
    std::unique_ptr<World> world_;
};

TEST_P(Contract, ReadsOnlyFilesThatHoldBytesAndSaysWhy) {
    w().file("a", "bytes");
    w().directory("d");
    w().fifo("f");
    // A failed open still returns an object, which carries the error; the tests read it without a
    // null check.
    const FilePtr missing = fs().open_read(at("none").c_str(), Links::follow);
    EXPECT_FALSE(missing->is_open());
    EXPECT_TRUE(is_missing(missing->error()));
    EXPECT_EQ(missing->write_position(), -1);
    for (const char* refused : {"d", "f"}) {
        const FilePtr file = fs().open_read(at(refused).c_str(), Links::follow);
        EXPECT_FALSE(file->is_open()) << refused;
        EXPECT_TRUE(file->failed()) << refused;
        // Zero separates a refusal by kind from a system failure: the directory and the FIFO
        // exist, so there is no system error to report, unlike the missing name above.
        EXPECT_EQ(file->error(), 0) << refused;
    }
    const FilePtr file = fs().open_read(at("a").c_str(), Links::follow);
    ASSERT_TRUE(file->is_open());
    EXPECT_EQ(file->size(), 5);
    char got[8] = {};
    // Eight bytes are asked for and five exist, so a short count is the expected answer at the end
    // of the file.
    EXPECT_EQ(file->read(got, sizeof got), 5u);
    EXPECT_EQ(std::string(got, 5), "bytes");
    EXPECT_TRUE(same(file->id(), fs().identify(at("a").c_str())));
}

// A name counts as taken even when it is a symbolic link that leads nowhere.
TEST_P(Contract, CreatesOnlyWhereNoNameIsTaken) {
    w().file("a", "old");
    w().directory("d");
    w().symlink("dangling", "nowhere");
    for (const char* taken : {"a", "d", "dangling"}) {
        const FilePtr file = fs().create_new(at(taken).c_str());
        EXPECT_FALSE(file->is_open()) << taken;
        EXPECT_TRUE(is_name_taken(file->error())) << taken;
    }
    // Had creation followed the dangling link, its target would exist now.
    EXPECT_FALSE(fs().identify(at("nowhere").c_str()));
    // The empty name goes in bare, because at() would put the real directory in front of it and it
    // would no longer be empty.
    const FilePtr nameless = fs().create_new("");
    EXPECT_FALSE(nameless->is_open());
    EXPECT_TRUE(is_missing(nameless->error()));
    EXPECT_EQ(fs().open_existing("", Links::refuse).status, Reopen::failed);
    FilePtr made = fs().create_new(at("new").c_str());
    ASSERT_TRUE(made->is_open());
    made->write("abc", 3);
    EXPECT_EQ(made->write_position(), 3);
    EXPECT_TRUE(same(made->id(), fs().identify(at("new").c_str())));
    // Closing comes before the size check, so the three bytes are measured through a second,
    // separate open.
    EXPECT_TRUE(made->close());
    EXPECT_EQ(fs().open_read(at("new").c_str(), Links::follow)->size(), 3);
}

// Covers the reopening of a hard link, a symbolic link, things that are not plain files, and a
// name that does not exist yet.
TEST_P(Contract, ReopensSayWhatTheyReached) {
    w().file("a", "old");
    w().link("second", "a");
    w().symlink("sym", "a");
    w().directory("d");
    w().fifo("f");
    // Links::refuse concerns symbolic links; a hard link is simply another name of the file and
    // opens.
    const Reopened second = fs().open_existing(at("second").c_str(), Links::refuse);
    ASSERT_EQ(second.status, Reopen::opened);
    EXPECT_TRUE(same(second.reached, fs().identify(at("a").c_str())));
    // The two names are "a" and "second"; the symbolic link "sym" does not add to the count.
    EXPECT_EQ(second.file->link_count(), 2);
    // A refused link has its own status, so a caller can tell it from Reopen::failed.
    EXPECT_EQ(fs().open_existing(at("sym").c_str(), Links::refuse).status, Reopen::link);
    const Reopened followed = fs().open_existing(at("sym").c_str(), Links::follow);
    ASSERT_EQ(followed.status, Reopen::opened);
    EXPECT_TRUE(same(followed.reached, fs().identify(at("a").c_str())));
    for (const char* refused : {"d", "f"}) {
        const Reopened file = fs().open_existing(at(refused).c_str(), Links::refuse);
        EXPECT_EQ(file.status, Reopen::failed) << refused;
        EXPECT_EQ(file.file->error(), 0) << refused;
    }
    // Nothing is cut: the caller decides that by what was reached.
    EXPECT_EQ(fs().open_read(at("a").c_str(), Links::follow)->size(), 3);
    // Despite its name, open_existing creates a file that is absent, and reports the new file as
    // the one reached.
    const Reopened created = fs().open_existing(at("gone").c_str(), Links::refuse);
    EXPECT_EQ(created.status, Reopen::opened);
    EXPECT_TRUE(same(created.reached, fs().identify(at("gone").c_str())));
}

TEST_P(Contract, LinksAreSeenAndRefusedWhereAsked) {
    w().file("a", "old");
    w().symlink("sym", "a");
    EXPECT_TRUE(fs().is_link(at("sym").c_str()));
    EXPECT_FALSE(fs().is_link(at("a").c_str()));
    // A missing name answers false, the same as an ordinary file, so false does not prove that
    // anything is there.
    EXPECT_FALSE(fs().is_link(at("none").c_str()));
    const FilePtr refused = fs().open_read(at("sym").c_str(), Links::refuse);
    EXPECT_FALSE(refused->is_open());
    EXPECT_EQ(refused->error(), codes::kLinkRefused);
    EXPECT_TRUE(fs().open_read(at("sym").c_str(), Links::follow)->is_open());
    // identify() follows the link, so comparing ids finds that two paths lead to one file even
    // when one is a symbolic link.
    EXPECT_TRUE(same(fs().identify(at("sym").c_str()), fs().identify(at("a").c_str())));
}

// Each contract test appears twice, ending in /System or /InMemory, so a failure in just one shows
// which side departs from the contract.
INSTANTIATE_TEST_SUITE_P(
    Both, Contract,
    ::testing::Values(WorldKind{"System", [] { return std::make_unique<RealWorld>(); }},
                      WorldKind{"InMemory", [] { return std::make_unique<MemoryWorld>(); }}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace zep::test
