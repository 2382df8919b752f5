// Only regular files are read as input, never blocking, and every refusal says why.
#include "platform/input_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace korvelin::platform {
namespace {

// Each test gets a scratch folder of its own, fills it with the files, links or FIFO it needs, and
// passes their paths to ReadInputFile. Successful reads are checked by the returned bytes.
// Failures are mostly checked through Refusal, which turns the thrown error into its text, so the
// wording of the messages is held here too.
class InputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("korvelin-input-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Leftovers under the same name would make mkfifo and create_symlink fail, as neither replaces
    // an existing entry.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string Refusal(const std::filesystem::path& path) {
    try {
      ReadInputFile(path, "sign list", 1 << 20, "1 MiB");
    } catch (const InputFileError& error) {
      return error.what();
    }
    // No expected message matches this word, so a file accepted by mistake fails the comparison.
    return "read";
  }

  std::filesystem::path folder_;
};

TEST_F(InputFileTest, ReadsARegularFileThroughASymbolicLink) {
  // The temporary stream closes at the end of the statement, so the bytes are on file before the
  // read.
  std::ofstream(folder_ / "a.xml") << "<Signs/>";
  std::filesystem::create_symlink(folder_ / "a.xml", folder_ / "link.xml");
  EXPECT_EQ(ReadInputFile(folder_ / "link.xml", "sign list", 100, "100 bytes"), "<Signs/>");
}

TEST_F(InputFileTest, RefusesWhatIsNotARegularFileNamingWhatItIs) {
  ASSERT_EQ(::mkfifo((folder_ / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(folder_ / "dir");
  const std::string fifo = (folder_ / "fifo").string();
  // A FIFO without a writer would block a plain open: this returns at once.
  EXPECT_EQ(Refusal(fifo), "cannot open sign list " + fifo + ": is a FIFO, not a regular file");
  EXPECT_EQ(Refusal(folder_ / "dir"), "cannot open sign list " + (folder_ / "dir").string() +
                                          ": is a directory, not a regular file");
  EXPECT_EQ(Refusal("/dev/zero"),
            "cannot open sign list /dev/zero: is a character device, not a regular file");
  EXPECT_EQ(
      Refusal(folder_ / "absent.xml"),
      "cannot open sign list " + (folder_ / "absent.xml").string() + ": No such file or directory");
}

TEST_F(InputFileTest, TheLimitHoldsWhileReading) {
  // One byte over the limit of 100; the exact.xml case below has 100 and must pass, so the limit
  // is inclusive.
  std::ofstream(folder_ / "big.xml") << std::string(101, 'x');
  try {
    ReadInputFile(folder_ / "big.xml", "configuration", 100, "100 bytes");
    FAIL() << "read a file over the limit";
  } catch (const InputFileError& error) {
    EXPECT_EQ(error.reason(), InputFileError::Reason::kTooLarge);
    EXPECT_EQ(std::string(error.what()),
              "configuration " + (folder_ / "big.xml").string() + " is larger than 100 bytes");
  }
  std::ofstream(folder_ / "exact.xml") << std::string(100, 'x');
  EXPECT_EQ(ReadInputFile(folder_ / "exact.xml", "configuration", 100, "100 bytes").size(), 100u);
}

TEST_F(InputFileTest, AnUnreadableFileGivesTheSystemsReason) {
  std::ofstream(folder_ / "locked.xml") << "x";
  // TearDown can still delete the file: removal needs write access to the folder, not to the file.
  std::filesystem::permissions(folder_ / "locked.xml", std::filesystem::perms::none);
  // Permission bits do not stop root, so Refusal would return "read".
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser reads any file";
  EXPECT_NE(Refusal(folder_ / "locked.xml").find(": Permission denied"), std::string::npos);
}

}  // namespace
}  // namespace korvelin::platform
