/*
 * Collects everything in one CheckReport and writes it once near the end, so a drawing that fails
 * to open still produces a report, holding that one finding. The output folder is made first,
 * before the drawing is opened. InspectDrawing then fills the inspection, the two lints add
 * findings, and one picture per frame is written while the inspection still holds the drawing
 * open. Picture failures outrank findings in the exit code.
 */
#include "cli/check_command.h"

#include <cctype>
#include <filesystem>

#include "cli/check_inspection.h"
#include "cli/check_lint.h"
#include "cli/check_picture.h"
#include "cli/check_report.h"
#include "cli/run_command.h"

namespace korvelin::cli {
namespace {

// A file name part made of the frame's name: letters, digits, '-', '_' and '.' kept, anything
// else (a separator among them) replaced.
std::string FileNamePart(const std::string& name) {
  std::string part;
  for (char c : name) {
    // std::isalnum needs a value in the unsigned char range. The test for 0x80 turns each byte of
    // a non-ASCII letter into '_', whatever the locale: "A4/2" becomes "A4_2".
    const auto byte = static_cast<unsigned char>(c);
    part += (std::isalnum(byte) || c == '-' || c == '_' || c == '.') && byte < 0x80 ? c : '_';
  }
  return part.empty() ? "frame" : part;
}

}  // namespace

int CheckCommand(const CheckOptions& options, std::ostream& output, std::ostream& errors) {
  const std::filesystem::path folder = options.outputDirectory.empty()
                                           ? std::filesystem::path(".")
                                           : std::filesystem::path(options.outputDirectory);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec || !std::filesystem::is_directory(folder)) {
    errors << "korvelin check: cannot make the output folder \"" << folder.string() << "\""
           << (ec ? ": " + ec.message() : "") << '\n';
    return kExitUsage;
  }

  CheckReport report;
  report.drawing = options.drawing;
  // Declared outside the try block because the report keeps a pointer to it until the report is
  // written.
  Inspection inspection;
  try {
    inspection = InspectDrawing(options.drawing, options.configFile);
    report.inspection = &inspection;
    report.configPath = inspection.configPath;
  } catch (const std::exception& error) {
    report.openFailure = error.what();
    report.findings.push_back({"unreadable-drawing", "", "", 0, "", error.what()});
  }
  if (report.configPath.empty()) report.configPath = options.configFile;

  if (report.inspection) {
    for (Finding& finding : LintConfiguration(report.configPath)) {
      report.findings.push_back(std::move(finding));
    }
    for (Finding& finding : LintInspection(inspection, report.configPath)) {
      report.findings.push_back(std::move(finding));
    }
    const std::string stem = std::filesystem::path(inspection.drawing).stem().string();
    int failedPictures = 0;
    for (std::size_t i = 0; i < inspection.frames.size(); ++i) {
      const CheckedFrame& frame = inspection.frames[i];
      // The frame's number keeps file names apart when two frames share a name: "plan-1-A3" and
      // "plan-2-A3".
      const std::string base = stem + "-" + std::to_string(i + 1) + "-" + FileNamePart(frame.name);
      const std::filesystem::path svg = folder / (base + ".svg");
      const std::filesystem::path png = folder / (base + ".png");
      try {
        WriteFramePicture(inspection, frame, svg, png);
        report.pictures.push_back(svg.string());
        report.pictureFailures.emplace_back();
      } catch (const std::exception& error) {
        // Both lists get one entry per frame on either path, so index i in them belongs to frame
        // i.
        report.pictures.emplace_back(std::filesystem::exists(svg) ? svg.string() : "");
        report.pictureFailures.emplace_back(error.what());
        errors << "korvelin check: " << error.what() << '\n';
        ++failedPictures;
      }
    }
    if (options.json) {
      WriteJsonReport(report, output);
    } else {
      WriteTextReport(report, output);
    }
    output.flush();
    // Checked after the report is written, so the findings are still shown.
    if (failedPictures > 0) return kExitUsage;
  } else if (options.json) {
    WriteJsonReport(report, output);
  } else {
    WriteTextReport(report, output);
  }
  return report.findings.empty() ? kExitOk : kExitRecordedFailure;
}

}  // namespace korvelin::cli
