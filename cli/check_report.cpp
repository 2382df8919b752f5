/*
 * Turns a finished CheckReport into output, either as indented text lines or as one JSON document,
 * and computes no results of its own. Both writers go through the report in the same order: the
 * header, the inspection's frames with their windows, then the findings. The two picture lists run
 * parallel to the frames and are matched by index, so reordering one without the others would
 * attach pictures to the wrong frame. A report without an inspection still gives its header and
 * its findings.
 */
#include "cli/check_report.h"

#include <nlohmann/json.hpp>

#include "core/number.h"

namespace korvelin::cli {
namespace {

// These words end up in the JSON document, so changing one changes what a reading program sees.
// The switch has no default, which lets a compiler with switch warnings point at a newly added
// kind.
const char* KindName(WindowKind kind) {
  switch (kind) {
    case WindowKind::kTitleBarProperty:
      return "property";
    case WindowKind::kDetailCell:
      return "cell";
    case WindowKind::kSignBox:
      return "sign-box";
  }
  return "";
}

// A value on one line: line breaks of multi-line texts shown as \n.
std::string OneLine(const std::string& text) {
  std::string out;
  for (char c : text) {
    // A carriage return is dropped, so a CR LF pair shows as one \n mark and not two.
    if (c == '\r') continue;
    out += c == '\n' ? std::string("\\n") : std::string(1, c);
  }
  return out;
}

// Each prefix appears only when its part is known: with all of them the line reads "conf.xml:12:
// [frame A] Item (name): message [kind]". Without a positive line number the path is left out too,
// and an attribute shows only together with its element.
std::string FindingLine(const Finding& finding, const std::string& configPath) {
  std::string line;
  if (finding.line > 0) {
    line += configPath + ":" + std::to_string(finding.line) + ": ";
  }
  if (!finding.frame.empty()) line += "[frame " + finding.frame + "] ";
  if (!finding.element.empty()) {
    line += finding.element;
    if (!finding.attribute.empty()) line += " (" + finding.attribute + ")";
    line += ": ";
  }
  return line + finding.message + " [" + finding.kind + "]";
}

// An empty box becomes JSON null, so a reader must accept null as well as the array of minX, minY,
// maxX, maxY.
nlohmann::json BoxJson(const engine::geometry::Box& box) {
  if (box.Empty()) return nullptr;
  return {box.minX, box.minY, box.maxX, box.maxY};
}

// A drawing's text may hold bytes that are not UTF-8; the dump below replaces them.
nlohmann::json Text(const std::string& text) { return text; }

}  // namespace

void WriteTextReport(const CheckReport& report, std::ostream& out) {
  out << "Drawing: " << report.drawing << '\n';
  out << "Configuration: " << report.configPath << '\n';
  if (!report.openFailure.empty())
    out << "The drawing cannot be opened: " << report.openFailure << '\n';
  if (report.inspection) {
    const Inspection& inspection = *report.inspection;
    if (inspection.frames.empty()) out << "No configured frame was found on the frame layer.\n";
    for (std::size_t i = 0; i < inspection.frames.size(); ++i) {
      const CheckedFrame& frame = inspection.frames[i];
      out << "\nFrame " << (i + 1) << ": " << frame.name << " (Type \"" << frame.type << "\") at "
          << FormatDouble(frame.insertion.x) << "," << FormatDouble(frame.insertion.y)
          << ", title bar \"" << frame.titleBar << "\", parts list \"" << frame.detailBarTemplate
          << "\"\n";
      // The index is checked first because the picture lists may be shorter than the frames, for
      // example empty when no pictures were made. Picture and failure are tested separately, so a
      // frame can show both lines.
      if (i < report.pictures.size() && !report.pictures[i].empty()) {
        out << "  picture: " << report.pictures[i] << '\n';
      }
      if (i < report.pictureFailures.size() && !report.pictureFailures[i].empty()) {
        out << "  picture failed: " << report.pictureFailures[i] << '\n';
      }
      for (const CheckedWindow& window : frame.windows) {
        out << "  ";
        if (window.kind == WindowKind::kTitleBarProperty) {
          out << window.name;
        } else if (window.kind == WindowKind::kDetailCell) {
          out << "block " << window.block << " row " << window.row << " " << window.name;
        } else {
          out << "sign box " << window.name;
        }
        // A failure takes the place of the value here, while the JSON writer gives both when both
        // are set. With neither, only the window's name is printed.
        if (!window.failure.empty()) {
          out << ": fails: " << window.failure;
        } else if (window.value) {
          out << " = \"" << OneLine(*window.value) << "\"";
        }
        if (!window.cut.empty()) out << "  (cuts " << window.cut.size() << " text(s))";
        out << '\n';
      }
      // The row limit is only quoted in this message; the loop above prints each window it is
      // given, so whoever fills the frame must apply the limit and keep the count.
      if (frame.hiddenCells > 0) {
        out << "  (" << frame.hiddenCells << " more parts-list cells beyond row " << kMaxShownRows
            << " of a block are not shown)\n";
      }
      for (const std::string& failure : frame.failures) out << "  run fails: " << failure << '\n';
    }
  }
  out << '\n';
  if (report.findings.empty()) {
    out << "No findings.\n";
    return;
  }
  out << "Findings (" << report.findings.size() << "):\n";
  for (const Finding& finding : report.findings) {
    out << "  " << FindingLine(finding, report.configPath) << '\n';
  }
}

void WriteJsonReport(const CheckReport& report, std::ostream& out) {
  nlohmann::json root;
  root["drawing"] = report.drawing;
  root["config"] = report.configPath;
  if (!report.openFailure.empty()) root["openFailure"] = report.openFailure;
  // Set before the inspection is tested, so that "frames" is an empty array, not a missing key,
  // when there is none.
  root["frames"] = nlohmann::json::array();
  if (report.inspection) {
    for (std::size_t i = 0; i < report.inspection->frames.size(); ++i) {
      const CheckedFrame& frame = report.inspection->frames[i];
      nlohmann::json f;
      f["name"] = frame.name;
      f["type"] = frame.type;
      f["titleBar"] = frame.titleBar;
      f["detailBarTemplate"] = frame.detailBarTemplate;
      f["insertion"] = {frame.insertion.x, frame.insertion.y};
      f["frameBox"] = BoxJson(frame.frameBox);
      if (i < report.pictures.size() && !report.pictures[i].empty()) {
        f["picture"] = report.pictures[i];
      }
      f["failures"] = frame.failures;
      f["hiddenCells"] = frame.hiddenCells;
      f["windows"] = nlohmann::json::array();
      for (const CheckedWindow& window : frame.windows) {
        nlohmann::json w;
        w["kind"] = KindName(window.kind);
        w["name"] = window.name;
        w["position"] = window.position;
        // Block and row have a meaning for parts-list cells only; for other kinds the keys are
        // absent, not null.
        if (window.kind == WindowKind::kDetailCell) {
          w["block"] = window.block;
          w["row"] = window.row;
        }
        w["box"] = BoxJson(window.box);
        if (window.value) w["value"] = Text(*window.value);
        if (!window.failure.empty()) w["failure"] = window.failure;
        // One loop serves both lists, and the pointer comparison below chooses the key. Both keys
        // are written even when a list is empty, then as [].
        for (const auto* list : {&window.taken, &window.cut}) {
          nlohmann::json texts = nlohmann::json::array();
          for (const CheckedText& text : *list) {
            // Each inner pair starts with a string, which makes the JSON library build an object
            // from the braces; the plain numbers of "insertion" above become an array.
            texts.push_back(
                {{"handle", text.handle}, {"text", Text(text.text)}, {"box", BoxJson(text.box)}});
          }
          w[list == &window.taken ? "taken" : "cut"] = std::move(texts);
        }
        f["windows"].push_back(std::move(w));
      }
      root["frames"].push_back(std::move(f));
    }
  }
  root["findings"] = nlohmann::json::array();
  for (const Finding& finding : report.findings) {
    // Element and attribute are always present, possibly as empty strings, whereas line and frame
    // are added only when known.
    nlohmann::json j{{"kind", finding.kind},
                     {"element", finding.element},
                     {"attribute", finding.attribute},
                     {"message", finding.message}};
    if (finding.line > 0) j["line"] = finding.line;
    if (!finding.frame.empty()) j["frame"] = finding.frame;
    root["findings"].push_back(std::move(j));
  }
  // Bytes that are not UTF-8 are replaced rather than refused.
  out << root.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

}  // namespace korvelin::cli
