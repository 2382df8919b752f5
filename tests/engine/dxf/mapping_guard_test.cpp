// A mapped drawing that another process cuts short: what is read of it afterwards fails naming
// the file, a save of its bytes is refused before it replaces anything, and a bus error that is
// not a mapped drawing's still ends the process as it did.
#include "engine/dxf/mapping_guard.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cinttypes>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/dxf/atomic_save.h"
#include "engine/dxf/dxf_error.h"
#include "engine/dxf/dxf_file.h"
#include "tests/support/files.h"

namespace korvelin::engine::dxf {
namespace {

namespace fs = std::filesystem;
using korvelin::testing::MakeTempFolder;
using korvelin::testing::ReadBytes;
using korvelin::testing::TruncateFromAnotherProcess;
using ::testing::HasSubstr;

// How a bus error that is not a mapped drawing's ends the process: by the signal, or, where a
// sanitizer (address or thread) had its handler in place before the guard, by its report of it.
bool EndedByBusError(int status) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) return true;
#endif
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGBUS;
}

class MappingGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempFolder("korvelin-guard");
    drawing_ = dir_ / "large.dxf";
    WriteDrawing();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A text, then two mebibytes after the end, so that the file is mapped rather than read.
  void WriteDrawing() {
    std::ofstream(drawing_, std::ios::binary | std::ios::trunc)
        << "  0\nSECTION\n  2\nENTITIES\n  0\nTEXT\n  8\n0\n  1\nKV-1001-A\n  0\nENDSEC\n  0\nEOF\n"
        << std::string(std::size_t{2} << 20, 'x');
  }

  fs::path dir_;
  fs::path drawing_;
};

TEST_F(MappingGuardTest, WhatIsReadOrSavedAfterTheCutFailsNamingTheDrawing) {
  // Saving first, the kernel meets the lost pages while copying them and fails the write; reading
  // first, the guard has put zeros in their place, which the save finds before the rename.
  for (const bool readFirst : {false, true}) {
    SCOPED_TRACE(readFirst ? "read, then save" : "save, then read");
    WriteDrawing();
    const fs::path copy = dir_ / "copy.dxf";
    std::ofstream(copy, std::ios::binary) << "original bytes";
    DxfFile file = DxfFile::Load(drawing_);
    ASSERT_EQ(file.Text(file.Value(4)), "KV-1001-A");
    const std::string cut = drawing_.string() + " was cut short by another program (from " +
                            std::to_string(file.Bytes().size()) + " to 0 bytes) while it was open";
    ASSERT_TRUE(TruncateFromAnotherProcess(drawing_, 0));

    auto read = [&] {
      try {
        file.Text(file.Value(4));
        ADD_FAILURE() << "read the text of a drawing that is gone";
      } catch (const DxfError& error) {
        EXPECT_THAT(error.what(), HasSubstr("drawing " + cut));
      }
    };
    if (readFirst) read();
    try {
      SaveAtomically(copy, file.Bytes(), [&] { return drawing_.string() + " " + file.Changed(); });
      ADD_FAILURE() << "saved the bytes of a drawing that is gone";
    } catch (const DxfError& error) {
      EXPECT_THAT(error.what(), HasSubstr("cannot save drawing " + copy.string() + ": " + cut));
      EXPECT_THAT(error.what(), HasSubstr("it is left as it was"));
    }
    if (!readFirst) read();
    EXPECT_TRUE(file.CutShort());
    EXPECT_EQ(ReadBytes(copy), "original bytes");
    EXPECT_EQ(fs::file_size(drawing_), 0u);
    // Only the two drawings: no temporary file left.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
  }
}

TEST_F(MappingGuardTest, BusErrorsThatAreNotADrawingsEndTheProcessAsBefore) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  const DxfFile file = DxfFile::Load(drawing_);  // the guard is in place from here on
  ASSERT_FALSE(file.CutShort());

  // A signal sent by a process.
  EXPECT_EXIT(std::raise(SIGBUS), EndedByBusError, "");

  // A mapping of another file, read beyond the end it was cut to.
  const fs::path other = dir_ / "other.bin";
  std::ofstream(other, std::ios::binary) << std::string(std::size_t{1} << 16, 'y');
  EXPECT_EXIT(
      {
        const int fd = ::open(other.c_str(), O_RDONLY);
        void* p = ::mmap(nullptr, std::size_t{1} << 16, PROT_READ, MAP_PRIVATE, fd, 0);
        if (p == MAP_FAILED || ::truncate(other.c_str(), 0) != 0) _exit(3);
        _exit(static_cast<const volatile char*>(p)[8192]);
      },
      EndedByBusError, "");
  EXPECT_FALSE(file.CutShort());
}

// The kilobytes of this process's memory that lie in the mapping holding `at` (/proc/self/smaps).
long ResidentKilobytesOfMappingAt(const void* at) {
  std::ifstream smaps("/proc/self/smaps");
  const auto address = reinterpret_cast<std::uintptr_t>(at);
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    std::uintptr_t begin = 0, end = 0;
    if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " ", &begin, &end) == 2 &&
        line.find(':') > line.find(' ')) {
      inside = begin <= address && address < end;
    } else if (inside && line.rfind("Rss:", 0) == 0) {
      return std::stol(line.substr(4));
    }
  }
  return -1;
}

// A drawing whose mapped pages are dropped in pieces (a closed drawing left to the end of the
// process): the pieces together cover the mapping, and it still reads as the file, which is left
// as it was.
TEST_F(MappingGuardTest, DroppedPagesReadAsTheFileAgain) {
  const std::string before = ReadBytes(drawing_);
  const DxfFile file = DxfFile::Load(drawing_);
  ASSERT_EQ(file.Text(file.Value(4)), "KV-1001-A");
  const void* mapping = file.Bytes().data();
  ASSERT_GE(ResidentKilobytesOfMappingAt(mapping), 2048);
  // In any order; a piece past the last one drops nothing.
  file.DropMappedPages(2, 3);
  file.DropMappedPages(3, 3);
  file.DropMappedPages(0, 3);
  file.DropMappedPages(1, 3);
  EXPECT_EQ(ResidentKilobytesOfMappingAt(mapping), 0);
  EXPECT_EQ(file.Text(file.Value(4)), "KV-1001-A");
  EXPECT_TRUE(file.Bytes() == before);
  EXPECT_FALSE(file.CutShort());
  EXPECT_EQ(ReadBytes(drawing_), before);
}

void ExitWith42(int) { _exit(42); }

// A handler that was in place before the guard still gets every bus error that is not a mapped
// drawing's; the guard only adds itself in front.
TEST_F(MappingGuardTest, BusErrorsThatAreNotADrawingsGoToTheHandlerThatWasThereBefore) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_EXIT(
      {
        struct sigaction before {};
        before.sa_handler = &ExitWith42;
        sigemptyset(&before.sa_mask);
        ::sigaction(SIGBUS, &before, nullptr);
        const DxfFile file = DxfFile::Load(drawing_);  // installs the guard in this process
        std::raise(SIGBUS);
        _exit(1);
      },
      ::testing::ExitedWithCode(42), "");
}

}  // namespace
}  // namespace korvelin::engine::dxf
