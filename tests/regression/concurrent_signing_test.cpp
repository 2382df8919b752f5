// Two command-line runs signing the same drawing at once: a run that overlaps another finds the
// drawing in use and fails its save with an error naming it, so no run ends well while its signs
// are lost. Runs that happen not to overlap both sign, one after the other.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/checks/temp_folder.h"

namespace korvelin::fuzz {
namespace {

namespace fs = std::filesystem;
using ::testing::AnyOf;
using ::testing::HasSubstr;

TEST(ConcurrentSigning, ARunThatOverlapsAnotherFailsItsSaveInsteadOfLosingItsSigns) {
  const fs::path examples = KORVELIN_EXAMPLES;
  int overlapped = 0;
  for (int trial = 0; trial < 8; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    TempFolder folder;
    for (const char* name : {"example.dxf", "PickConfig.xml", "signs.xml", "signature.png"}) {
      fs::copy_file(examples / name, folder.Path() / name);
    }
    // Both started together; each keeps its exit status and standard error.
    std::string script = "cd '" + folder.Path().string() + "' || exit 1; ";
    for (const char* run : {"a", "b"}) {
      script += std::string("( '") + KORVELIN_BINARY +
                "' run example.dxf --config PickConfig.xml --sign --signs signs.xml "
                "--sign-string 'Approver,Signer " +
                run + ",Approver,Approved by,Signer " + run + "' >/dev/null 2>" + run +
                ".err; echo $? >" + run + ".status ) & ";
    }
    script += "wait";
    ASSERT_EQ(std::system(script.c_str()), 0);

    const std::string drawing = ReadFile(folder.Path() / "example.dxf");
    for (const std::string run : {"a", "b"}) {
      const std::string status = ReadFile(folder.Path() / (run + ".status"));
      const std::string errors = ReadFile(folder.Path() / (run + ".err"));
      ASSERT_THAT(status, AnyOf("0\n", "1\n")) << errors;
      if (status == "0\n") {
        EXPECT_THAT(drawing, HasSubstr("Signer " + run)) << "run " << run << " ended well, but "
                                                         << "its sign is not in the drawing";
      } else {
        ++overlapped;
        EXPECT_THAT(errors,
                    HasSubstr("cannot save drawing " + (folder.Path() / "example.dxf").string()));
        EXPECT_THAT(errors, AnyOf(HasSubstr("another program has it open for writing"),
                                  HasSubstr("another program replaced it after this run opened")));
        EXPECT_THAT(drawing, ::testing::Not(HasSubstr("Signer " + run)));
      }
    }
  }
  // Not asserted: whether the runs overlapped is up to the scheduler.
  RecordProperty("overlapped", overlapped);
}

}  // namespace
}  // namespace korvelin::fuzz
