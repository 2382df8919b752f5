#include "extract/title_bar.h"

#include <cstddef>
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

PropertyWindow WindowOfProperty(const xml::Node& property, std::int16_t index,
                                const Point& cornerPoint, std::string& buffer) {
  // Every child node is a property, comments included; one without attributes fails here.
  const double left = NumberAttribute(property, index, "Left", buffer);
  const double top = NumberAttribute(property, index, "Top", buffer);
  const double right = NumberAttribute(property, index, "Right", buffer);
  const double bottom = NumberAttribute(property, index, "Bottom", buffer);
  // The window lies in the drawing's plane whatever the corner's z.
  return {{cornerPoint.x - left, cornerPoint.y + top, 0.0},
          {cornerPoint.x - right, cornerPoint.y + bottom, 0.0}};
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
    std::string buffer;
    const PropertyWindow window = WindowOfProperty(property, index, cornerPoint, buffer);

    prop = state.ResultDoc().CreateElement("Prop");
    prop.SetAttribute("Name", TextAttribute(property, index, "Name", buffer));
    prop.SetAttribute("Title", TextAttribute(property, index, "Title", buffer));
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
  const std::vector<xml::Node> properties = xmlPropsEle.ChildNodes();
  const std::size_t childCount = properties.size();
  const std::int32_t count = EventCount(childCount, "properties");
  state.events.OnBeginPick(count);
  for (std::size_t i = 0; i < childCount; ++i) {
    // The property index is 16-bit: the 32,769th property overflows it.
    const std::int16_t index = ToInt16Counter(static_cast<long long>(i));
    state.AppendPassResult(props, PickPropAt(state, properties[i], index, cornerPoint));
    state.events.OnPick(count, static_cast<std::int32_t>(i) + 1);
  }
  pick.AppendChild(props);
  state.events.OnEndPick(props);
  return props;
}

}  // namespace korvelin::extract
