// What a run keeps of its configuration from one frame to the next: the elements its lookups
// found by name, and what the passes read from them (a title bar's windows, a template's
// columns).
//
// Every frame of a run looks up and reads the same few configuration elements again; a drawing
// of a thousand frames would read each of them a thousand times. What is kept stands only while
// the configuration document is as it was when it was read (xml::Document::ChangeCount): any
// change to it, whoever makes it, drops everything kept. Only the run's own configuration is
// kept; an element of another document (one a client hands to ScanFrame) is read afresh every
// time. A reading that throws keeps nothing, so that each frame meets the failure as before.
//
// Single-threaded, like PickerState.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "config/pick_config.h"
#include "xml/document.h"

namespace korvelin::picker {

class ConfigMemo {
 public:
  // Past this many kept readings or names, further ones are read afresh each time: a bound on
  // the memory and on the search, for a configuration with very many title bars or frames.
  static constexpr std::size_t kMostKept = 64;

  // Starts over for a run on `config`; nothing forgets everything and keeps nothing.
  void Start(std::shared_ptr<const config::PickConfig> config);

  // PickConfig's lookups on `config`, kept for `config` when it is the run's.
  xml::Element Frame(const config::PickConfig& config, const std::string& name);
  xml::Element TitleBar(const config::PickConfig& config, const std::string& name);
  xml::Element DetailBarTemplate(const config::PickConfig& config, const std::string& name);

  // What `read(element)` returns, kept for `element` when it is an element of the run's
  // configuration; one reading per type and element.
  template <typename Reading, typename Read>
  std::shared_ptr<const Reading> Of(const xml::Element& element, Read&& read) {
    if (!Keeps(element)) return std::make_shared<const Reading>(read(element));
    const std::type_index type(typeid(Reading));
    // Every frame reads the same elements in the same order, so the search starts after the
    // reading found last.
    for (std::size_t n = 0, at = next_; n < readings_.size(); ++n, ++at) {
      if (at == readings_.size()) at = 0;
      const Kept& kept = readings_[at];
      if (kept.type == type && kept.element == element) {
        next_ = at + 1;
        return std::static_pointer_cast<const Reading>(kept.reading);
      }
    }
    auto reading = std::make_shared<const Reading>(read(element));
    if (readings_.size() < kMostKept) {
      readings_.push_back({element, type, reading});
      next_ = readings_.size();
    }
    return reading;
  }

 private:
  enum class List { kFrames, kTitleBars, kDetailBarTemplates };

  struct Kept {
    xml::Element element;
    std::type_index type;
    std::shared_ptr<const void> reading;
  };

  xml::Element Lookup(List list, const config::PickConfig& config, const std::string& name);
  // Whether what is kept stands for the run's configuration as it is now; drops it when not.
  bool Current();
  bool Keeps(const xml::Element& element);

  std::shared_ptr<const config::PickConfig> config_;
  // The document the kept readings were made of, and its change count then.
  std::optional<xml::Document> document_;
  std::uint64_t changes_ = 0;
  std::map<std::pair<List, std::string>, xml::Element> found_;
  std::vector<Kept> readings_;
  std::size_t next_ = 0;  // where the next search starts
};

}  // namespace korvelin::picker
