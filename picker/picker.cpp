// The run (Excute), the error state, the result text and the lifecycle of a Picker.
#include "picker/picker.h"

#include "core/failure.h"
#include "host/running_instances.h"
#include "picker_state/selection_sets.h"
#include "platform/platform.h"
#include "split/split_file.h"

namespace korvelin::picker {

Picker::Picker() = default;

Picker::~Picker() {
  // A drawing left open by a failed run is closed with the host's default for unsaved changes.
  if (state_.acadDoc) {
    try {
      state_.Doc().Close(std::nullopt);
    } catch (...) {
      // Destruction ignores every failure.
    }
    state_.acadDoc.reset();
  }
  state_.acadApp.reset();
}

bool Picker::HasErr() const { return state_.HasErr; }

std::string Picker::ErrDescription() const { return state_.ErrDescription; }

std::string Picker::ConfigPath(const std::string& pickCfgFile) {
  if (pickCfgFile.find_first_not_of(' ') != std::string::npos) return pickCfgFile;
  platform::Platform& os = platform::Current();
  return os.ModuleDirectory() + os.PathSeparator() + kDefaultConfigFileName;
}

std::optional<xml::Document> Picker::Excute(const std::string& acadFile,
                                            const std::string& pickCfgFile, bool IsPick,
                                            bool IsSign, bool IsSplit, const std::string& SignXml) {
  state_.ErrDescription.clear();
  state_.HasErr = false;

  // Steps up to the result document: any failure ends the run with nothing, leaving the fields
  // (an opened drawing included) as they are.
  try {
    state_.acadApp = host::RunningInstances::Attach(host::kApplicationProgId);
    state_.acadDoc = state_.acadApp->Documents()->Open(acadFile);
    state_.acadApp->ZoomExtents();

    const std::string configPath = ConfigPath(pickCfgFile);
    state_.pickCfg = std::make_shared<config::PickConfig>();
    state_.pickCfg->Init(configPath);
    state_.configMemo.Start(state_.pickCfg);

    xml::Document resultDoc;
    resultDoc.LoadXml("<PickResult/>");
    state_.xmlResultDoc = resultDoc;
    state_.xmlResultEle = resultDoc.DocumentElement();
  } catch (...) {
    state_.RecordCurrentFailure();
    return std::nullopt;
  }

  // The sign list: a text that does not parse is no failure and leaves no sign root; only a
  // failing parse call turns signing off for the run.
  try {
    state_.xmlSignDoc = xml::Document();
    state_.xmlSignDoc->LoadXml(SignXml);
    state_.xmlSignEle = state_.xmlSignDoc->DocumentElement();
  } catch (...) {
    IsSign = false;
  }

  SelectByLayer(state_, kFrameSelectionSet, std::nullopt, std::nullopt, kFrameLayer);
  ScanFrames(IsPick, IsSign, IsSplit);
  // What the frames kept of the configuration is of this run's frames only.
  state_.configMemo.Start(nullptr);

  if (IsSign) {
    try {
      state_.Doc().Close(true);
    } catch (...) {
      state_.RecordCurrentFailure();
      try {
        state_.Doc().Close(false);
      } catch (...) {
        // The save failure is the one reported.
      }
    }
  } else {
    // Not caught: a failing unsaved close is the call's error, and the drawing stays referenced.
    state_.Doc().Close(false);
  }
  state_.acadDoc.reset();
  return state_.xmlResultDoc;
}

std::string Picker::GetResult() const {
  if (!state_.xmlResultDoc) {
    throw SystemError(SystemError::Kind::kObjectRequired,
                      "there is no result document: no run has created one yet");
  }
  return state_.xmlResultDoc->Xml();
}

xml::Element Picker::SplitFile(const std::vector<double>& SplitPoint1,
                               const std::vector<double>& SplitPoint2,
                               const std::string& fileName) {
  return split::SplitFile(state_, SplitPoint1, SplitPoint2, fileName);
}

}  // namespace korvelin::picker
