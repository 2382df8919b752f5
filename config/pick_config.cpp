#include "config/pick_config.h"

#include <string>

#include "core/failure.h"

namespace korvelin::config {

void PickConfig::Init(const std::string& pickCfgFile) {
  xml::Document document;
  document.LoadFile(pickCfgFile);
  xmlCfgDoc_ = std::move(document);
}

const xml::LoadResult* PickConfig::LastLoad() const {
  return xmlCfgDoc_ ? &xmlCfgDoc_->LastLoad() : nullptr;
}

const xml::Document* PickConfig::LoadedDocument() const {
  return xmlCfgDoc_ ? &*xmlCfgDoc_ : nullptr;
}

xml::Element PickConfig::Find(const char* listName, const char* elementName,
                              const std::string& name) const {
  if (!xmlCfgDoc_) {
    throw SystemError(SystemError::Kind::kObjectRequired,
                      "the configuration is not initialised (call Init first)");
  }
  // Walks the fixed path and compares values as text; a name is never put into a query, so any
  // character in it stands for itself.
  const xml::Element root = xmlCfgDoc_->DocumentElement();
  if (!root || root.Name() != "PickConfig") return {};
  // Every frame of a run looks up its configuration, so the walk goes from node to node rather
  // than listing each level's children first.
  std::string buffer;
  for (xml::Node list = root.FirstChild(); list; list = list.NextSibling()) {
    if (!list.IsElement() || list.Name() != listName) continue;
    for (xml::Node element = list.FirstChild(); element; element = element.NextSibling()) {
      if (!element.IsElement() || element.Name() != elementName) continue;
      const auto value = element.GetAttribute("Name", buffer);
      if (value && *value == name) return element;
    }
  }
  return {};
}

xml::Element PickConfig::GetFrame(const std::string& frameName) const {
  return Find("Frames", "Frame", frameName);
}

xml::Element PickConfig::GetTitleBar(const std::string& frameName) const {
  return Find("TitleBars", "TitleBar", frameName);
}

xml::Element PickConfig::GetDetailBarTemplate(const std::string& frameName) const {
  return Find("DetialBarTemplates", "DetialBarTemplate", frameName);
}

}  // namespace korvelin::config
