/*
 * Parses the result document and handles each frame by itself: it collects the split file's name
 * and the picked properties, reads the package's present metadata for the frame's name, and writes
 * title and properties back. A frame lacking a split file, a name for it or properties is passed
 * over without counting as a failure. An exception from reading or rewriting one package is caught
 * inside the loop, so later frames still get theirs.
 */
#include "cli/plot_metadata.h"

#include <exception>
#include <optional>
#include <vector>

#include "engine/plot/dwf_metadata.h"
#include "xml/document.h"

namespace korvelin::cli {

namespace {

std::vector<xml::Node> ChildElements(const xml::Node& node, const std::string& name) {
  std::vector<xml::Node> out;
  if (!node) return out;
  for (const xml::Node& child : node.ChildNodes()) {
    if (child.IsElement() && child.Name() == name) out.push_back(child);
  }
  return out;
}

}  // namespace

int AddPickedValuesToSplitFiles(const std::string& resultXml, std::ostream& errors) {
  xml::Document result;
  // A text that does not load, or has no root element, counts as nothing to rewrite, not as a
  // failure.
  if (!result.LoadXml(resultXml).ok || !result.DocumentElement()) return 0;
  int failures = 0;
  for (const xml::Node& frame : ChildElements(result.DocumentElement(), "Frame")) {
    const xml::Node split = frame.SelectSingleNode("Split");
    const xml::Node props = frame.SelectSingleNode("Pick").IsNull()
                                ? xml::Node()
                                : frame.SelectSingleNode("Pick").SelectSingleNode("Props");
    if (!split || !props) continue;
    const std::optional<std::string> file = split.GetAttribute("FileName");
    if (!file || file->empty()) continue;
    std::vector<engine::plot::PageProperty> properties;
    for (const xml::Node& prop : ChildElements(props, "Prop")) {
      properties.push_back({prop.GetAttribute("Name").value_or(""),
                            prop.GetAttribute("Value").value_or(""),
                            engine::plot::kTitleBarCategory});
    }
    if (properties.empty()) continue;
    try {
      const engine::plot::DwfMetadata metadata = engine::plot::ReadDwfMetadata(*file);
      std::string frameName = metadata.title;
      for (const engine::plot::PageProperty& property : metadata.properties) {
        if (property.category == engine::plot::kPlotCategory &&
            property.name == engine::plot::kPropertyFrame) {
          frameName = property.value;
        }
      }
      // Safe to take front() because empty lists were skipped above. With frame name "A3" and
      // first value "12-01" the title becomes "A3 - 12-01"; if either is empty, the other stands
      // alone without the dash.
      const std::string& number = properties.front().value;
      std::string title = frameName;
      if (!number.empty()) title = title.empty() ? number : title + " - " + number;
      engine::plot::RewriteDwfMetadata(*file, title, properties);
    } catch (const std::exception& error) {
      ++failures;
      errors << "korvelin run: the picked values were not added to the split file: " << error.what()
             << '\n';
    }
  }
  return failures;
}

}  // namespace korvelin::cli
