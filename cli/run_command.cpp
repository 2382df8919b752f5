#include "cli/run_command.h"

#include <fstream>
#include <memory>

#include "cli/event_log.h"
#include "engine/host/engine_application.h"
#include "host/running_instances.h"
#include "picker/picker.h"
#include "platform/input_file.h"
#include "xml/document.h"

namespace korvelin::cli {

int RunCommand(const RunOptions& options, std::ostream& output, std::ostream& errors,
               bool showProgress) {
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

  // Files are opened before the run, so that a wrong name costs nothing.
  std::ofstream eventFile;
  std::ostream* events = nullptr;
  if (options.eventsFile) {
    if (*options.eventsFile == "-") {
      events = &errors;
    } else {
      eventFile.open(*options.eventsFile, std::ios::binary | std::ios::trunc);
      if (!eventFile) {
        errors << "korvelin run: cannot write the event file \"" << *options.eventsFile << "\"\n";
        return kExitUsage;
      }
      events = &eventFile;
    }
  }
  std::ofstream outputFile;
  std::ostream* result = &output;
  if (options.outputFile) {
    outputFile.open(*options.outputFile, std::ios::binary | std::ios::trunc);
    if (!outputFile) {
      errors << "korvelin run: cannot write the output file \"" << *options.outputFile << "\"\n";
      return kExitUsage;
    }
    result = &outputFile;
  }

  // Progress shares standard error with the events only when they go elsewhere.
  std::ostream* progress = showProgress && events != &errors ? &errors : nullptr;
  auto sink = std::make_shared<EventLog>(events, progress, options.signString);

  auto application = engine::EngineApplication::Create();
  host::ScopedRegistration registration(host::kApplicationProgId, application);
  picker::Picker picker;
  picker.Advise(sink);
  try {
    picker.Excute(options.drawing, options.configFile, options.pick, options.sign, options.split,
                  signXml);
  } catch (const std::exception& error) {
    sink->FinishProgress();
    errors << "korvelin run: " << error.what() << '\n';
    return kExitRunFailed;
  }
  sink->FinishProgress();

  // Without a result document (a run that failed before creating one) nothing is written.
  try {
    *result << picker.GetResult() << '\n';
  } catch (const std::exception&) {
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
  return kExitOk;
}

}  // namespace korvelin::cli
