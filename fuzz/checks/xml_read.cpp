// The XML reader check: a strict read of any bytes, and the written form of what it read.
#include <string>
#include <vector>

#include "core/xml_text.h"
#include "fuzz/checks/fuzz_checks.h"
#include "xml/document.h"

namespace korvelin::fuzz {

namespace {

// Visits every node below `root` (without recursion) and reads what the model offers on each.
void WalkEveryNode(const xml::Node& root) {
  std::vector<xml::Node> pending{root};
  while (!pending.empty()) {
    const xml::Node node = pending.back();
    pending.pop_back();
    (void)node.Name();
    (void)node.Value();
    if (!node.IsElement()) continue;
    (void)node.GetAttribute("Name");
    for (const xml::Node& child : node.ChildNodes()) {
      if (child.Parent() != node) throw CheckFailure("a child's parent is not its element");
      pending.push_back(child);
    }
  }
}

}  // namespace

void CheckXmlRead(std::string_view bytes) {
  xml::Document document;
  const xml::LoadResult loaded = document.LoadXml(bytes);
  if (!loaded.ok) {
    if (loaded.description.empty()) throw CheckFailure("a refused input has no reason");
    if (document.DocumentElement()) throw CheckFailure("a refused input left a root element");
  } else {
    if (!document.DocumentElement()) throw CheckFailure("a read input has no root element");
    WalkEveryNode(document.DocumentElement());
    // What was read writes as a document that reads back and writes the same again.
    const std::string written = document.Xml();
    xml::Document again;
    const xml::LoadResult reread = again.LoadXml(written);
    if (!reread.ok) {
      throw CheckFailure("the written document does not read back (" + reread.description +
                         "): " + written);
    }
    if (again.Xml() != written) throw CheckFailure("the written document changes on a re-read");
  }

  // The same bytes as an attribute value: repaired to XML 1.0 characters, written, read back.
  xml::Document result;
  result.LoadXml("<PickResult/>");
  xml::Element prop = result.CreateElement("Prop");
  prop.SetAttribute("Value", bytes);
  result.DocumentElement().AppendChild(prop);
  const std::string expected = ToXmlText(bytes);
  if (prop.GetAttribute("Value") != expected) throw CheckFailure("a set value was not repaired");
  xml::Document reread;
  if (!reread.LoadXml(result.Xml()).ok ||
      reread.DocumentElement().SelectSingleNode("Prop").GetAttribute("Value") != expected) {
    throw CheckFailure("a set value does not come back from the written document");
  }
}

}  // namespace korvelin::fuzz
