#include "cli/batch_worker.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/batch_log.h"
#include "cli/check_inspection.h"
#include "cli/plot_metadata.h"
#include "cli/run_command.h"
#include "config/pick_config.h"
#include "core/worker_crew.h"
#include "engine/host/document_state.h"
#include "engine/host/engine_application.h"
#include "host/running_instances.h"
#include "picker/picker.h"
#include "platform/input_file.h"
#include "xml/document.h"

namespace korvelin::cli {
namespace {

// The sign list is read whole within the bound `korvelin run` uses.
constexpr std::size_t kMaxSignListBytes = 64u * 1024u * 1024u;

// Notes, when the frame loop starts, the frames it will scan: the block references of the frame
// selection set whose first hyperlink names a configured frame, in set order.
class FrameNames final : public picker::PickerEvents {
 public:
  FrameNames(std::shared_ptr<engine::EngineApplication> application,
             std::shared_ptr<config::PickConfig> config)
      : application_(std::move(application)), config_(std::move(config)) {}

  void OnBeginScan(std::int32_t count) override {
    framesFound = count;
    try {
      if (application_->OpenDocuments().empty()) return;
      engine::DocumentState& document = *application_->OpenDocuments().back();
      const engine::drawing::Drawing& drawing = document.Live("batch");
      for (const auto& set : document.SelectionSets()) {
        if (set->name != picker::kFrameSelectionSet) continue;
        for (const auto id : set->members) {
          const engine::drawing::Entity& entity = drawing.GetEntity(id);
          if (entity.objectName == picker::kBlockReferenceType && !entity.hyperlink.empty() &&
              config_->GetFrame(entity.hyperlink)) {
            configured.push_back(entity.hyperlink);
          }
        }
      }
    } catch (const std::exception&) {
      // The names are for the log only; the run goes on without them.
    }
  }

  // It reads the frame set and the frames' names, and changes nothing.
  bool OnlyObserves() const override { return true; }

  int framesFound = 0;
  std::vector<std::string> configured;

 private:
  std::shared_ptr<engine::EngineApplication> application_;
  std::shared_ptr<config::PickConfig> config_;
};

void WriteAtomically(const std::filesystem::path& path, const std::string& text) {
  const std::filesystem::path temporary = path.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) {
      std::filesystem::remove(temporary);
      throw std::runtime_error("cannot write \"" + path.string() + "\"");
    }
  }
  std::filesystem::rename(temporary, path);
}

}  // namespace

std::string ResultPathFor(const std::string& drawing) {
  std::filesystem::path path(drawing);
  return (path.parent_path() / (path.stem().string() + ".result.xml")).string();
}

int BatchWorker(const std::vector<std::string>& arguments) {
  if (arguments.size() < 3) return kExitUsage;
  const std::string drawing = arguments[1];
  const std::string reportPath = arguments[2];
  std::string configFile;
  std::optional<std::string> signsFile;
  bool pick = false, sign = false, split = false;
  for (std::size_t i = 3; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--pick") {
      pick = true;
    } else if (argument == "--sign") {
      sign = true;
    } else if (argument == "--split") {
      split = true;
    } else if ((argument == "--config" || argument == "--signs") && i + 1 < arguments.size()) {
      (argument == "--config" ? configFile : signsFile.emplace()) = arguments[++i];
    } else {
      return kExitUsage;
    }
  }

  nlohmann::json report;
  int status = kExitOk;
  std::string signXml;
  try {
    if (signsFile) {
      signXml = platform::ReadInputFile(*signsFile, "sign list", kMaxSignListBytes, "64 MiB");
    }
  } catch (const std::exception& error) {
    report["ErrDescription"] = error.what();
    report["HasErr"] = true;
    std::ofstream(reportPath) << report.dump(-1, ' ', false,
                                             nlohmann::json::error_handler_t::replace);
    return kExitUsage;
  }

  auto application = engine::EngineApplication::Create();
  host::ScopedRegistration registration(host::kApplicationProgId, application);
  auto config = std::make_shared<config::PickConfig>();
  config->Init(ComponentConfigPath(configFile));
  auto names = std::make_shared<FrameNames>(application, config);
  auto pickerObject = std::make_shared<picker::Picker>();
  picker::Picker& picker = *pickerObject;
  // The worker's process ends after this call: its end reclaims the run's memory at once, the
  // closed drawing's included.
  application->LeaveClosedDrawingsToProcessEnd();
  KeepUntilProcessEnd(application);
  KeepUntilProcessEnd(pickerObject);
  picker.Advise(names);

  std::optional<xml::Document> result;
  // As in `korvelin run`: the run's parallel steps share one crew of threads, which end while
  // the result is looked at and written and are left to the process's end.
  WorkerCrewScope crew;
  try {
    result = picker.Excute(drawing, configFile, pick, sign, split, signXml);
    crew.DismissUntilProcessEnd();
    status = picker.HasErr() ? kExitRecordedFailure : kExitOk;
    report["HasErr"] = picker.HasErr();
    report["ErrDescription"] = picker.ErrDescription();
    // As `korvelin run` does: the split files get the frames' picked values.
    std::ostringstream unlabelled;
    if (pick && split && result && AddPickedValuesToSplitFiles(result->Xml(), unlabelled) > 0) {
      status = kExitRecordedFailure;
      report["HasErr"] = true;
      if (!picker.HasErr()) report["ErrDescription"] = unlabelled.str();
    }
  } catch (const std::exception& error) {
    status = kExitRunFailed;
    report["HasErr"] = true;
    report["ErrDescription"] = error.what();
  }

  // The frames of the result are the configured frames in order, up to the one whose scan
  // failed.
  nlohmann::json frames = nlohmann::json::array();
  std::size_t done = 0;
  const std::string resultPath = ResultPathFor(drawing);
  if (result) {
    const xml::Element root = result->DocumentElement();
    for (const xml::Node& frame : root.ChildNodes()) {
      if (!frame.IsElement() || frame.Name() != "Frame") continue;
      const xml::Node splitEle = frame.SelectSingleNode("Split");
      frames.push_back({{"type", frame.GetAttribute("Type").value_or("")},
                        {"name", done < names->configured.size() ? names->configured[done] : ""},
                        {"dwf", splitEle ? splitEle.GetAttribute("FileName").value_or("") : ""},
                        {"status", "done"}});
      ++done;
    }
    try {
      WriteAtomically(resultPath, result->Xml() + "\n");
      report["result"] = resultPath;
    } catch (const std::exception& error) {
      report["HasErr"] = true;
      report["ErrDescription"] = error.what();
      status = kExitUsage;
    }
  } else {
    std::error_code ignored;
    std::filesystem::remove(resultPath, ignored);
  }
  for (std::size_t i = done; i < names->configured.size(); ++i) {
    const bool failedHere = i == done && report.value("HasErr", false);
    frames.push_back({{"type", ""},
                      {"name", names->configured[i]},
                      {"dwf", ""},
                      {"status", failedHere ? "failed" : "not scanned"}});
  }
  report["framesFound"] = names->framesFound;
  report["frames"] = std::move(frames);
  std::ofstream out(reportPath, std::ios::binary | std::ios::trunc);
  out << report.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return status;
}

}  // namespace korvelin::cli
