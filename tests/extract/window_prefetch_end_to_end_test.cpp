// `korvelin run --pick` over many frames (frames.dxf, made by make_pick_fixture.py), whose windows
// the run reads ahead on worker threads, gives the result and the events of the same run with a
// client's sink, which reads every window in turn through the embedded host.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/event_log.h"
#include "cli/run_command.h"
#include "engine/host/engine_application.h"
#include "host/running_instances.h"
#include "picker/picker.h"
#include "xml/document.h"

#include "tests/support/files.h"

namespace korvelin {
namespace {

using korvelin::testing::ReadBytes;
using korvelin::testing::SplitLines;

namespace fs = std::filesystem;

// The command line's own event lines, from a sink that does not say it only observes.
class ClientEventLog final : public cli::EventLog {
 public:
  using EventLog::EventLog;
  bool OnlyObserves() const override { return false; }
};

TEST(WindowPrefetchEndToEnd, ManyFramesGiveWhatTheyGiveReadOneByOne) {
  const fs::path work =
      fs::temp_directory_path() / ("korvelin-prefetch-e2e-" + std::to_string(::getpid()));
  fs::create_directories(work);
  fs::copy_file(KORVELIN_FRAMES_FIXTURE, work / "ahead.dxf", fs::copy_options::overwrite_existing);
  fs::copy_file(KORVELIN_FRAMES_FIXTURE, work / "alone.dxf", fs::copy_options::overwrite_existing);

  const std::string command = std::string("'") + KORVELIN_BINARY + "' run '" +
                              (work / "ahead.dxf").string() + "' --config '" +
                              KORVELIN_PICK_CONFIG + "' --pick --events '" +
                              (work / "events.txt").string() + "' --output '" +
                              (work / "result.xml").string() + "' 2>/dev/null";
  const int status = std::system(command.c_str());
  // The last frame's endless block is recorded as the run's failure.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == cli::kExitRecordedFailure) << status;
  xml::Document ahead;
  ahead.LoadXml(ReadBytes(work / "result.xml"));

  std::string alone;
  std::ostringstream aloneEvents;
  {
    auto application = engine::EngineApplication::Create();
    host::ScopedRegistration registration(host::kApplicationProgId, application);
    picker::Picker picker;
    picker.Advise(std::make_shared<ClientEventLog>(&aloneEvents, nullptr, std::nullopt));
    picker.Excute((work / "alone.dxf").string(), KORVELIN_PICK_CONFIG, true, false, false, "");
    EXPECT_TRUE(picker.HasErr());
    alone = picker.GetResult();
  }

  // 17 frames of F1 (the one after the fourth names no configured frame), then F2's failure.
  EXPECT_EQ(ahead.DocumentElement().ChildCount(), 17u);
  EXPECT_EQ(ahead.Xml(), alone);
  EXPECT_EQ(SplitLines(ReadBytes(work / "events.txt")), SplitLines(aloneEvents.str()));
  EXPECT_NE(alone.find("Part 16.1"), std::string::npos);
  EXPECT_EQ(alone.find("hidden"), std::string::npos);
  fs::remove_all(work);
}

}  // namespace
}  // namespace korvelin
