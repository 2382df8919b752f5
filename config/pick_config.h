// PickConfig: the configuration file and the lookups of its frame, title-bar and detail-bar
// template elements by name.
//
// Init loads the file; a missing or malformed file is no error and makes every lookup return
// nothing. A lookup compares the whole "Name" value exactly (case-sensitive, no trimming, every
// character literal) and returns the first match in document order, an element of the loaded
// document itself. A lookup before Init throws SystemError. Single-threaded.
#pragma once

#include <optional>
#include <string>

#include "core/com_object.h"
#include "xml/document.h"

namespace korvelin::config {

class PickConfig : public ComObject {
 public:
  PickConfig() = default;
  virtual ~PickConfig() = default;

  // A "Frame" child of a "Frames" child of the root "PickConfig", or nothing.
  xml::Element GetFrame(const std::string& frameName) const;
  // A "TitleBar" child of a "TitleBars" child of the root, or nothing.
  xml::Element GetTitleBar(const std::string& frameName) const;
  // A "DetialBarTemplate" child of a "DetialBarTemplates" child of the root, or nothing.
  xml::Element GetDetailBarTemplate(const std::string& frameName) const;
  // Replaces the loaded document by the file's. Never fails on the file's account.
  void Init(const std::string& pickCfgFile);

  // The outcome of the last load, for diagnostics (not part of the public interface).
  const xml::LoadResult* LastLoad() const;
  // The loaded document, nothing before Init; for what a run keeps of it between frames (not
  // part of the public interface either).
  const xml::Document* LoadedDocument() const;

 private:
  xml::Element Find(const char* listName, const char* elementName, const std::string& name) const;

  std::optional<xml::Document> xmlCfgDoc_;
};

}  // namespace korvelin::config
