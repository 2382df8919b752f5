#include "extract/title_bar.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/event_count.h"
#include "core/failure.h"
#include "core/number.h"
#include "extract/window_text.h"

namespace korvelin::extract {
namespace {

// The attribute's text, read into `buffer` only when the node does not hold it as one text;
// throws SystemError(kInvalidArgument) naming the property when it is missing, since a missing
// text cannot be copied to the result.
std::string_view TextAttribute(const xml::Node& property, std::int16_t index, const char* name,
                               std::string& buffer) {
  const std::optional<std::string_view> value = property.GetAttribute(name, buffer);
  if (!value) {
    throw SystemError(SystemError::Kind::kInvalidArgument,
                      "the title-bar property at position " + std::to_string(index) + " has no \"" +
                          name + "\" attribute");
  }
  return *value;
}

// The attribute's number. The description naming the attribute and the property is made only
// when the text is missing or not a number, since every window of every frame reads four of these.
double NumberAttribute(const xml::Node& property, std::int16_t index, const char* name,
                       std::string& buffer) {
  const std::optional<std::string_view> text = property.GetAttribute(name, buffer);
  if (text) {
    try {
      return ToDouble(*text);
    } catch (const SystemError&) {
    }
  }
  // Fails again, now with the description.
  const std::string what = "\"" + std::string(name) + "\" of the title-bar property at position " +
                           std::to_string(index);
  return ToDouble(text, what);
}

}  // namespace

namespace {

// A property's window measured from the frame's corner point: "Left", "Top", "Right" and
// "Bottom".
struct WindowOffsets {
  double left;
  double top;
  double right;
  double bottom;
};

WindowOffsets ReadWindowOffsets(const xml::Node& property, std::int16_t index,
                                std::string& buffer) {
  // Every child node is a property, comments included; one without attributes fails here.
  const double left = NumberAttribute(property, index, "Left", buffer);
  const double top = NumberAttribute(property, index, "Top", buffer);
  const double right = NumberAttribute(property, index, "Right", buffer);
  const double bottom = NumberAttribute(property, index, "Bottom", buffer);
  return {left, top, right, bottom};
}

PropertyWindow WindowAt(const WindowOffsets& offsets, const Point& cornerPoint) {
  // The window lies in the drawing's plane whatever the corner's z.
  return {{cornerPoint.x - offsets.left, cornerPoint.y + offsets.top, 0.0},
          {cornerPoint.x - offsets.right, cornerPoint.y + offsets.bottom, 0.0}};
}

// Everything a property gives every frame, once it has been read in full without a failure.
struct PropertyReading {
  WindowOffsets offsets;
  std::string name;
  std::string title;
};

PropertyReading ReadProperty(const xml::Node& property, std::int16_t index) {
  std::string buffer;
  PropertyReading reading{ReadWindowOffsets(property, index, buffer), {}, {}};
  reading.name = TextAttribute(property, index, "Name", buffer);
  reading.title = TextAttribute(property, index, "Title", buffer);
  return reading;
}

}  // namespace

PropertyWindow WindowOfProperty(const xml::Node& property, std::int16_t index,
                                const Point& cornerPoint, std::string& buffer) {
  return WindowAt(ReadWindowOffsets(property, index, buffer), cornerPoint);
}

namespace {

// PickProp for a property node already found; `index` names it in descriptions.
xml::Element PickPropAt(picker::PickerState& state, const xml::Node& property, std::int16_t index,
                        const Point& cornerPoint) {
  xml::Element prop;
  try {
    if (property.IsNull()) {
      throw SystemError(SystemError::Kind::kSubscriptOutOfRange,
                        "the title bar has no property at position " + std::to_string(index));
    }
    // A property the run has read in full before gives the same again. One that fails to read
    // is read attribute by attribute, as far as it goes, and its failure recorded.
    std::shared_ptr<const PropertyReading> kept;
    try {
      kept = state.configMemo.Of<PropertyReading>(
          property, [index](const xml::Node& node) { return ReadProperty(node, index); });
    } catch (const Failure&) {
    }
    std::string buffer;
    const PropertyWindow window = kept ? WindowAt(kept->offsets, cornerPoint)
                                       : WindowOfProperty(property, index, cornerPoint, buffer);

    prop = state.ResultDoc().CreateElement("Prop");
    prop.SetAttribute("Name", kept ? std::string_view(kept->name)
                                   : TextAttribute(property, index, "Name", buffer));
    prop.SetAttribute("Title", kept ? std::string_view(kept->title)
                                    : TextAttribute(property, index, "Title", buffer));
    prop.SetAttribute("Value", GetTextInWindow(state, window.point1, window.point2));
  } catch (const Failure&) {
    state.RecordCurrentFailure();
  }
  return prop;
}

}  // namespace

xml::Element PickProp(picker::PickerState& state, const xml::Element& xmlPropsEle,
                      std::int16_t index, const Point& cornerPoint) {
  xml::Node property;
  try {
    if (index >= 0) property = xmlPropsEle.ChildAt(static_cast<std::size_t>(index));
  } catch (const Failure&) {
    state.RecordCurrentFailure();
    return xml::Element();
  }
  return PickPropAt(state, property, index, cornerPoint);
}

xml::Element PickTitleBar(picker::PickerState& state, const xml::Element& xmlTitleBarEle,
                          const Point& cornerPoint, xml::Element& pick) {
  xml::Element props = state.ResultDoc().CreateElement("Props");
  const xml::Element xmlPropsEle = xmlTitleBarEle.SelectSingleNode("Props");
  if (xmlPropsEle.IsNull()) {
    throw SystemError(SystemError::Kind::kObjectRequired,
                      "the title bar \"" + xmlTitleBarEle.GetAttribute("Name").value_or("") +
                          "\" has no \"Props\" element");
  }
  // The list, and with it the bound, is taken once: a handler cannot change what is read. Walking
  // it once keeps a long list linear, where addressing each position anew would not be.
  const std::shared_ptr<const std::vector<xml::Node>> listed =
      state.configMemo.Of<std::vector<xml::Node>>(
          xmlPropsEle, [](const xml::Node& list) { return list.ChildNodes(); });
  const std::vector<xml::Node>& properties = *listed;
  const std::size_t childCount = properties.size();
  const std::int32_t count = EventCount(childCount, "properties");
  state.events.OnBeginPick(count);
  for (std::size_t i = 0; i < childCount; ++i) {
    // The property index is 16-bit: the 32,769th property overflows it.
    const std::int16_t index = ToInt16Counter(static_cast<long long>(i));
    state.AppendPassResult(props, PickPropAt(state, properties[i], index, cornerPoint));
    state.events.OnPick(count, static_cast<std::int32_t>(i) + 1);
  }
  pick.Append(props);
  state.events.OnEndPick(props);
  return props;
}

}  // namespace korvelin::extract
