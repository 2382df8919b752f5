#include "cli/run_command.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "cli/event_log.h"
#include "cli/output_file.h"
#include "cli/plot_metadata.h"
#include "core/worker_crew.h"
#include "engine/fonts/font_library.h"
#include "engine/host/engine_application.h"
#include "host/running_instances.h"
#include "picker/picker.h"
#include "platform/input_file.h"
#include "xml/document.h"

namespace korvelin::cli {

void KeepUntilProcessEnd(std::shared_ptr<void> object) {
  // Never freed, and so never destroyed by the static destructors either; a pointer the leak
  // checkers still reach.
  static auto* const kept = new std::vector<std::shared_ptr<void>>();
  kept->push_back(std::move(object));
}

int RunCommand(const RunOptions& options, std::ostream& output, std::ostream& errors,
               bool showProgress) {
  // The command line never writes over one of its own inputs.
  std::vector<NamedFile> inputs = {{options.drawing, "the drawing"}};
  if (!options.configFile.empty()) inputs.push_back({options.configFile, "the configuration"});
  if (options.signsFile) inputs.push_back({*options.signsFile, "the sign list"});
  std::vector<NamedFile> outputs;
  if (options.eventsFile && *options.eventsFile != "-") {
    outputs.push_back({*options.eventsFile, "--events"});
  }
  if (options.outputFile) outputs.push_back({*options.outputFile, "--output"});
  if (std::optional<std::string> clash = OutputOverInput(inputs, outputs)) {
    errors << "korvelin run: " << *clash << '\n';
    return kExitUsage;
  }

  std::vector<std::filesystem::path> fontFolders(options.fontFolders.begin(),
                                                 options.fontFolders.end());
  engine::fonts::FontLibrary::Shared().SetUserFolders(std::move(fontFolders));

  std::string signXml;
  if (options.signsFile) {
    // Read with the sign list's own size limit, so that a device or an endless file stops there.
    try {
      signXml = platform::ReadInputFile(*options.signsFile, "sign list",
                                        xml::Document::kMaxInputBytes, "64 MiB");
    } catch (const platform::InputFileError& error) {
      errors << "korvelin run: " << error.what() << '\n';
      return kExitUsage;
    }
  }

  // The run passes over a configuration that does not load (no frame is then configured): the
  // command line says why, and refuses one it cannot read at all, as it does a sign list.
  if (options.configFile.find_first_not_of(' ') != std::string::npos) {
    try {
      platform::ReadInputFile(options.configFile, "configuration", xml::Document::kMaxInputBytes,
                              "64 MiB");
    } catch (const platform::InputFileError& error) {
      errors << "korvelin run: " << error.what() << '\n';
      return kExitUsage;
    }
    xml::Document config;
    const xml::LoadResult loaded = config.LoadFile(options.configFile);
    if (!loaded.ok) {
      errors << "korvelin run: configuration " << options.configFile
             << " does not load, so no frame is configured: " << loaded.description << '\n';
    }
  }

  // Output files go to temporary files beside them, created now so that a folder that cannot be
  // written costs no run, and renamed into place only once there is something to put there.
  std::optional<OutputFile> eventFile;
  std::ostream* events = nullptr;
  std::optional<OutputFile> outputFile;
  std::ostream* result = &output;
  try {
    if (options.eventsFile) {
      if (*options.eventsFile == "-") {
        events = &errors;
      } else {
        eventFile = OutputFile::Create(*options.eventsFile, "event file");
        events = &eventFile->Stream();
      }
    }
    if (options.outputFile) {
      outputFile = OutputFile::Create(*options.outputFile, "output file");
      result = &outputFile->Stream();
    }
  } catch (const std::exception& error) {
    errors << "korvelin run: " << error.what() << '\n';
    return kExitUsage;
  }
  // The event file keeps what the run reported even when it failed.
  auto commitEvents = [&]() -> bool {
    if (!eventFile) return true;
    try {
      eventFile->Commit();
      return true;
    } catch (const std::exception& error) {
      errors << "korvelin run: " << error.what() << '\n';
      return false;
    }
  };

  // Progress shares standard error with the events only when they go elsewhere.
  std::ostream* progress = showProgress && events != &errors ? &errors : nullptr;
  auto sink = std::make_shared<EventLog>(events, progress, options.signString);

  auto application = engine::EngineApplication::Create();
  host::ScopedRegistration registration(host::kApplicationProgId, application);
  auto pickerObject = std::make_shared<picker::Picker>();
  picker::Picker& picker = *pickerObject;
  // Whatever way the command ends, the process ends with it: its end reclaims the run's memory,
  // the closed drawing's included.
  application->LeaveClosedDrawingsToProcessEnd();
  KeepUntilProcessEnd(application);
  KeepUntilProcessEnd(pickerObject);
  picker.Advise(sink);
  // The run's parallel steps (the open's, the frame-layer selection) share one crew of threads,
  // which end while the result is written and are left to the process's end, not joined.
  WorkerCrewScope crew;
  try {
    picker.Excute(options.drawing, options.configFile, options.pick, options.sign, options.split,
                  signXml);
    crew.DismissUntilProcessEnd();
  } catch (const std::exception& error) {
    sink->FinishProgress();
    errors << "korvelin run: " << error.what() << '\n';
    commitEvents();
    return kExitRunFailed;
  }
  sink->FinishProgress();
  if (!commitEvents()) return kExitUsage;

  // Without a result document (a run that failed before creating one) nothing is written, and
  // an output file is left as it was.
  bool hasResult = false;
  int unlabelledSplits = 0;
  try {
    const std::string resultXml = picker.GetResult();
    // The split files get the frames' picked values before the result names them.
    if (options.pick && options.split) {
      unlabelledSplits = AddPickedValuesToSplitFiles(resultXml, errors);
    }
    *result << resultXml << '\n';
    hasResult = true;
  } catch (const std::exception&) {
  }
  try {
    if (outputFile && hasResult) outputFile->Commit();
  } catch (const std::exception& error) {
    errors << "korvelin run: " << error.what() << '\n';
    return kExitUsage;
  }
  result->flush();
  if (!*result) {
    errors << "korvelin run: writing the result failed\n";
    return kExitUsage;
  }
  if (picker.HasErr()) {
    errors << picker.ErrDescription() << '\n';
    return kExitRecordedFailure;
  }
  if (unlabelledSplits > 0) return kExitRecordedFailure;
  return kExitOk;
}

}  // namespace korvelin::cli
