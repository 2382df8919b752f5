/*
 * Answers configuration lookups by name from a map that stands only while the run's document is
 * the same one with the same change count. The named lookups share Lookup, which has Current drop
 * stale entries before the map is searched. Keeps applies the same test for the readings, so both
 * stores empty together.
 */
#include "picker_state/config_memo.h"

namespace korvelin::picker {

void ConfigMemo::Start(std::shared_ptr<const config::PickConfig> config) {
  config_ = std::move(config);
  document_.reset();
  changes_ = 0;
  found_.clear();
  readings_.clear();
  next_ = 0;
}

xml::Element ConfigMemo::Frame(const config::PickConfig& config, const std::string& name) {
  return Lookup(List::kFrames, config, name);
}

xml::Element ConfigMemo::TitleBar(const config::PickConfig& config, const std::string& name) {
  return Lookup(List::kTitleBars, config, name);
}

xml::Element ConfigMemo::DetailBarTemplate(const config::PickConfig& config,
                                           const std::string& name) {
  return Lookup(List::kDetailBarTemplates, config, name);
}

xml::Element ConfigMemo::Lookup(List list, const config::PickConfig& config,
                                const std::string& name) {
  auto lookUp = [&] {
    switch (list) {
      case List::kFrames:
        return config.GetFrame(name);
      case List::kTitleBars:
        return config.GetTitleBar(name);
      case List::kDetailBarTemplates:
        break;
    }
    return config.GetDetailBarTemplate(name);
  };
  if (&config != config_.get() || !Current()) return lookUp();
  // The list is part of the key, so a frame and a title bar of the same name stay apart.
  auto key = std::make_pair(list, name);
  if (const auto it = found_.find(key); it != found_.end()) return it->second;
  xml::Element element = lookUp();
  // A null element is kept too, so a name that found nothing is not searched again; with 64 names
  // kept, a 65th is looked up on every call.
  if (found_.size() < kMostKept) found_.emplace(std::move(key), element);
  return element;
}

bool ConfigMemo::Current() {
  if (!config_) return false;
  const xml::Document* document = config_->LoadedDocument();
  if (document == nullptr) return false;
  if (!document_ || *document_ != *document || changes_ != document->ChangeCount()) {
    found_.clear();
    readings_.clear();
    next_ = 0;
    document_ = *document;
    changes_ = document->ChangeCount();
  }
  return true;
}

bool ConfigMemo::Keeps(const xml::Element& element) {
  // Current must come before the dereference: it returns true only with document_ set.
  return !element.IsNull() && Current() && element.OwnerDocument() == *document_;
}

}  // namespace korvelin::picker
