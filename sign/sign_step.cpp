#include "sign/sign_step.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/comma_split.h"
#include "core/event_count.h"
#include "core/failure.h"
#include "sign/apply_sign.h"

namespace korvelin::sign {
namespace {

// The attributes of an added entry, in the order of the items of one group.
constexpr std::array<std::string_view, 5> kGroupAttributes{"Key", "Value", "PropName", "PropTitle",
                                                           "PropValue"};

// Appends one "Sign" entry per group of five items to the sign root and collects each one in
// `added` as soon as it stands in the list. A last group that is not complete fails at its first
// missing item, its element left unattached.
void AppendSignString(xml::Element xmlSignEle, const std::string& signString,
                      std::vector<xml::Node>& added) {
  const std::vector<std::string> items = SplitAtCommas(signString);
  xml::Document signDoc = xmlSignEle.OwnerDocument();
  for (std::size_t group = 0; group < items.size(); group += kGroupAttributes.size()) {
    xml::Element sign = signDoc.CreateElement("Sign");
    for (std::size_t k = 0; k < kGroupAttributes.size(); ++k) {
      if (group + k >= items.size()) {
        throw SystemError(SystemError::Kind::kSubscriptOutOfRange,
                          "the sign string has " + std::to_string(items.size()) +
                              " items, not a multiple of five; the group from item " +
                              std::to_string(group + 1) + " lacks its \"" +
                              std::string(kGroupAttributes[k]) + "\"");
      }
      sign.SetAttribute(kGroupAttributes[k], items[group + k]);
    }
    added.push_back(xmlSignEle.AppendChild(sign));
  }
}

// Takes exactly the added entries out of the sign root again, whatever their keys. An entry that
// no longer stands under the root is already out and is passed over, so this cannot fail.
void RemoveAdded(xml::Element xmlSignEle, const std::vector<xml::Node>& added) {
  for (const xml::Node& entry : added) {
    try {
      if (entry.Parent() == xmlSignEle) xmlSignEle.RemoveChild(entry);
    } catch (const Failure&) {
    }
  }
}

void ResolveEntries(picker::PickerState& state, const xml::Element& xmlSignsCfgEle,
                    const xml::Element& xmlSignEle, const Point& cornerPoint,
                    const xml::Element& pick, bool IsPick) {
  // The list, and with it the bound, is taken once. Walking it once keeps a long list linear,
  // where addressing each position anew would not be.
  const std::vector<xml::Node> entries = xmlSignEle.ChildNodes();
  const std::int32_t count = EventCount(entries.size(), "sign entries");
  xml::Element props = IsPick ? pick.SelectSingleNode("Props") : xml::Element();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // The entry index is 16-bit: the 32,769th entry overflows it.
    if (i > static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max())) {
      throw SystemError(SystemError::Kind::kOverflow,
                        "the sign list's entry " + std::to_string(i + 1) +
                            " is past the 32,768 entries a 16-bit index reaches");
    }
    const xml::Element prop = ApplySignEntry(state, xmlSignsCfgEle, entries[i], cornerPoint);
    if (!prop.IsNull() && IsPick) {
      if (props.IsNull()) {
        throw SystemError(SystemError::Kind::kObjectRequired,
                          "the frame's \"Pick\" has no \"Props\" for the sign properties");
      }
      props.AppendChild(prop);
    }
    state.events.OnSign(count, static_cast<std::int32_t>(i) + 1);
  }
}

}  // namespace

void SignFrame(picker::PickerState& state, const xml::Element& xmlTitleBarEle,
               const xml::Element& xmlSignEle, const Point& cornerPoint, const xml::Element& pick,
               bool IsPick) {
  if (xmlTitleBarEle.IsNull()) {
    throw SystemError(SystemError::Kind::kObjectRequired,
                      "the frame's title bar is not configured, so it has no sign boxes");
  }
  // Nothing when the title bar has no "Signs": then no entry finds a box.
  const xml::Element xmlSignsCfgEle = xmlTitleBarEle.SelectSingleNode("Signs");
  if (xmlSignEle.IsNull()) {
    // The parser's reason (a fault with its line, the size or depth bound) goes with it.
    std::string reason;
    if (state.xmlSignDoc && !state.xmlSignDoc->LastLoad().ok) {
      reason = ": " + state.xmlSignDoc->LastLoad().description;
    }
    throw SystemError(SystemError::Kind::kObjectRequired,
                      "the sign list did not parse into a document with a root element" + reason);
  }

  std::string newSignString;
  state.events.OnBeginSign(EventCount(xmlSignEle.ChildCount(), "sign entries"), newSignString);

  std::vector<xml::Node> added;
  try {
    if (!newSignString.empty()) AppendSignString(xmlSignEle, newSignString, added);
    ResolveEntries(state, xmlSignsCfgEle, xmlSignEle, cornerPoint, pick, IsPick);
  } catch (...) {
    // The frame fails, but the next frame still gets the list the client passed.
    RemoveAdded(xmlSignEle, added);
    throw;
  }
  RemoveAdded(xmlSignEle, added);
  state.events.OnEndSign();
}

}  // namespace korvelin::sign
