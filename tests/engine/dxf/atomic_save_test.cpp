// Saves that respect what the drawing file is: links, permissions, owner, write protection,
// temporary files that never collide or outlive a save, names up to the file system's limit, and
// the original left whole whatever step fails.
#include "engine/dxf/atomic_save.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/dxf/dxf_error.h"
#include "tests/support/files.h"

namespace korvelin::engine::dxf {
namespace {

namespace fs = std::filesystem;
using korvelin::testing::MakeTempFolder;
using korvelin::testing::ReadBytes;
using ::testing::HasSubstr;

class SaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempFolder("korvelin-save");
    target_ = dir_ / "drawing.dxf";
    std::ofstream(target_, std::ios::binary) << "original bytes";
  }
  void TearDown() override {
    SetSaveHookForTesting({});
    UseNamedTemporaryFilesForTesting(false);
    fs::remove_all(dir_);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Refusal(const fs::path& target) {
    try {
      SaveAtomically(target, "new bytes");
    } catch (const DxfError& error) {
      return error.what();
    }
    return "saved";
  }
  fs::path dir_;
  fs::path target_;
};

TEST_F(SaveTest, ThroughASymbolicLinkTheTargetIsReplacedAndTheLinkStays) {
  fs::create_directory(dir_ / "links");
  fs::create_symlink("../drawing.dxf", dir_ / "links" / "d.dxf");
  fs::create_symlink(dir_ / "links" / "d.dxf", dir_ / "chain.dxf");
  SaveAtomically(dir_ / "chain.dxf", "new bytes");
  EXPECT_TRUE(fs::is_symlink(dir_ / "chain.dxf"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "links" / "d.dxf"));
  EXPECT_EQ(ReadBytes(target_), "new bytes");
  EXPECT_EQ(Names(), (std::vector<std::string>{"chain.dxf", "drawing.dxf", "links"}));
}

TEST_F(SaveTest, KeepsPermissionsAndWhereAllowedTheOwner) {
  ASSERT_EQ(::chmod(target_.c_str(), 0640), 0);
  const bool mayChown = ::geteuid() == 0;
  if (mayChown) {
    ASSERT_EQ(::chown(target_.c_str(), 1234, 4321), 0);
  }
  SaveAtomically(target_, "new bytes");
  struct stat info {};
  ASSERT_EQ(::stat(target_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  if (mayChown) {
    EXPECT_EQ(info.st_uid, 1234u);
    EXPECT_EQ(info.st_gid, 4321u);
  }
  EXPECT_EQ(ReadBytes(target_), "new bytes");
}

TEST_F(SaveTest, RefusesWhatItCannotReplaceFaithfullyAndLeavesItAlone) {
  const fs::path protectedFile = dir_ / "protected.dxf";
  std::ofstream(protectedFile) << "original bytes";
  fs::permissions(protectedFile,
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const fs::path linked = dir_ / "linked.dxf";
  std::ofstream(linked) << "original bytes";
  fs::create_hard_link(linked, dir_ / "other-name.dxf");
  fs::create_directory(dir_ / "folder.dxf");
  struct Case {
    fs::path target;
    std::string reason;
  };
  // A write-protected file is refused even for the superuser, who could write it.
  const Case cases[] = {
      {protectedFile, "it is read-only"},
      {linked,
       "it has 2 hard links, and replacing it would leave the others with the old "
       "drawing"},
      {dir_ / "folder.dxf", "it is a directory, not a regular file"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Refusal(c.target), "cannot save drawing " + c.target.string() + ": " + c.reason +
                                     "; it is left as it was");
  }
  EXPECT_EQ(ReadBytes(protectedFile), "original bytes");
  EXPECT_EQ(ReadBytes(linked), "original bytes");
  EXPECT_EQ(ReadBytes(dir_ / "other-name.dxf"), "original bytes");
  EXPECT_EQ(fs::hard_link_count(linked), 2u);
  EXPECT_EQ(Names(), (std::vector<std::string>{"drawing.dxf", "folder.dxf", "linked.dxf",
                                               "other-name.dxf", "protected.dxf"}));
}

TEST_F(SaveTest, AFailureAtAnyStageLeavesTheOriginalAndNoTemporaryFile) {
  for (const bool named : {false, true}) {
    UseNamedTemporaryFilesForTesting(named);
    for (SaveStage stage :
         {SaveStage::kCreate, SaveStage::kWrite, SaveStage::kSync, SaveStage::kRename}) {
      SetSaveHookForTesting([stage](SaveStage now) {
        if (now == stage) throw std::runtime_error("disk full");
      });
      EXPECT_THAT(Refusal(target_), AllOf(HasSubstr(target_.string()), HasSubstr("disk full")));
      EXPECT_EQ(ReadBytes(target_), "original bytes");
      EXPECT_EQ(Names(), std::vector<std::string>{"drawing.dxf"}) << named;
    }
  }
}

// A real write failure, not an injected one: a file size limit makes write(2) fail as a full disk
// does, and the message carries the system's own reason.
TEST_F(SaveTest, AWriteThatTheSystemRefusesNamesTheDrawingAndTheReason) {
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named temporary file" : "unnamed temporary file");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      UseNamedTemporaryFilesForTesting(named);
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{64 * 1024, 64 * 1024};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
      try {
        SaveAtomically(target_, std::string(std::size_t{1} << 20, 'x'));
        _exit(4);
      } catch (const DxfError& error) {
        const std::string what = error.what();
        _exit(what.find("cannot save drawing " + target_.string() +
                        ": writing failed: File too "
                        "large") == std::string::npos);
      }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadBytes(target_), "original bytes");
    EXPECT_EQ(Names(), std::vector<std::string>{"drawing.dxf"});
  }
}

// The save is killed just before its rename, as by a crash: the drawing stays whole, and the
// temporary file it may leave is removed by the next save, while one a running save holds stays.
TEST_F(SaveTest, AKilledSaveLeavesTheDrawingAndTheNextSaveClearsItsTemporaryFile) {
  for (const bool named : {false, true}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      UseNamedTemporaryFilesForTesting(named);
      SetSaveHookForTesting([](SaveStage now) {
        if (now == SaveStage::kRename) ::raise(SIGKILL);
      });
      SaveAtomically(target_, std::string(1 << 20, 'x'));
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadBytes(target_), "original bytes");
    // An unnamed temporary file vanishes with the process; a named one stays until next time.
    EXPECT_EQ(Names().size(), named ? 2u : 1u);
  }
  const std::string held = ".drawing.dxf.saving-0badf00d";
  std::ofstream(dir_ / held) << "a save under way";
  const int holder = ::open((dir_ / held).c_str(), O_RDONLY);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  std::ofstream(dir_ / ".other.dxf.saving-00000000") << "another drawing's";

  SaveAtomically(target_, "new bytes");
  EXPECT_EQ(ReadBytes(target_), "new bytes");
  EXPECT_EQ(Names(), (std::vector<std::string>{held, ".other.dxf.saving-00000000", "drawing.dxf"}));
  ::close(holder);
}

TEST_F(SaveTest, NamesUpToTheFileSystemsLimitCanBeSaved) {
  const long nameMax = ::pathconf(dir_.c_str(), _PC_NAME_MAX);
  for (const long length : {200L, 235L, 240L, 250L, nameMax}) {
    const fs::path target =
        dir_ / (std::string(static_cast<std::size_t>(length) - 4, 'n') + ".dxf");
    std::ofstream(target) << "original bytes";
    for (const bool named : {false, true}) {
      UseNamedTemporaryFilesForTesting(named);
      SaveAtomically(target, "new bytes " + std::to_string(named));
      EXPECT_EQ(ReadBytes(target), "new bytes " + std::to_string(named)) << length;
    }
    fs::remove(target);
  }
  // Cut names stay apart from each other and clear only their own temporary files.
  const std::string longName(300, 'x');
  const std::string cut = TemporaryPrefix(longName + "a", 255);
  EXPECT_LE(cut.size() + 8, 255u);
  EXPECT_NE(cut, TemporaryPrefix(longName + "b", 255));
  EXPECT_EQ(TemporaryPrefix("d.dxf", 255), ".d.dxf.saving-");
  EXPECT_EQ(Names(), std::vector<std::string>{"drawing.dxf"});
}

// Saves in a random order of sizes, pieces and failing stages: the drawing is always exactly
// the last saved bytes, and no temporary file outlives a save.
TEST_F(SaveTest, RandomSavesUnderInjectedFailuresKeepTheLastSavedDrawing) {
  std::mt19937 random(20261222);
  std::string expected = "original bytes";
  for (int round = 0; round < 120; ++round) {
    UseNamedTemporaryFilesForTesting(random() % 2 == 0);
    const int failAt = static_cast<int>(random() % 6);  // 4 and 5: no failure
    SetSaveHookForTesting([failAt](SaveStage now) {
      if (static_cast<int>(now) == failAt) throw std::runtime_error("injected");
    });
    std::vector<std::string> parts(random() % 5);
    for (std::string& part : parts)
      part.assign(random() % 70000, static_cast<char>('a' + random() % 26));
    std::vector<std::string_view> pieces(parts.begin(), parts.end());
    std::string joined;
    for (const std::string& part : parts) joined += part;
    try {
      SaveAtomically(target_, pieces);
      EXPECT_GE(failAt, 4);
      expected = joined;
    } catch (const DxfError& error) {
      EXPECT_LT(failAt, 4) << error.what();
    }
    ASSERT_EQ(ReadBytes(target_), expected) << "round " << round;
    ASSERT_EQ(Names(), std::vector<std::string>{"drawing.dxf"}) << "round " << round;
  }
}

}  // namespace
}  // namespace korvelin::engine::dxf
