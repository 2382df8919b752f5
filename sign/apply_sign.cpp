#include "sign/apply_sign.h"

#include <optional>
#include <string>
#include <string_view>

#include "core/failure.h"
#include "core/number.h"
#include "core/tolerant_step.h"
#include "sign/draw_sign.h"

namespace korvelin::sign {
namespace {

// The attribute's text, or nullopt when the node is nothing, has no attributes (a comment entry)
// or lacks this one.
std::optional<std::string> AttributeOf(const xml::Node& node, std::string_view name) {
  std::optional<std::string> value;
  TolerantStep([&] {
    if (!node.IsNull()) value = node.GetAttribute(name);
  });
  return value;
}

std::string Required(const std::optional<std::string>& value, std::string_view name) {
  if (!value) {
    throw SystemError(SystemError::Kind::kInvalidArgument,
                      "the \"" + std::string(name) + "\" attribute is missing");
  }
  return *value;
}

// The first "Sign" box whose "Key" is exactly `key`; nothing when there is none.
xml::Node FindBox(const xml::Element& xmlSignsCfgEle, const std::string& key) {
  for (const xml::Node& child : xmlSignsCfgEle.ChildNodes()) {
    if (child.IsElement() && child.Name() == "Sign" && child.GetAttribute("Key") == key) {
      return child;
    }
  }
  return {};
}

// The first non-empty of the box's and the entry's value of `name`; "" when both are empty.
std::string BoxOrEntry(const xml::Node& box, const xml::Node& entry, std::string_view name) {
  std::string value = AttributeOf(box, name).value_or("");
  if (value.empty()) value = AttributeOf(entry, name).value_or("");
  return value;
}

}  // namespace

xml::Element ApplySignEntry(picker::PickerState& state, const xml::Element& xmlSignsCfgEle,
                            const xml::Node& entry, const Point& cornerPoint) {
  xml::Node box;
  TolerantStep([&] {
    const auto key = AttributeOf(entry, "Key");
    if (key) box = FindBox(xmlSignsCfgEle, *key);
  });

  if (!box.IsNull()) {
    // Each coordinate on its own: one that fails stays 0, not the corner's coordinate. The box
    // lies in the drawing's plane whatever the corner's z.
    Point point1;
    Point point2;
    TolerantStep(
        [&] { point1.x = cornerPoint.x - ToDouble(box.GetAttribute("Left"), "\"Left\""); });
    TolerantStep([&] { point1.y = cornerPoint.y + ToDouble(box.GetAttribute("Top"), "\"Top\""); });
    TolerantStep(
        [&] { point2.x = cornerPoint.x - ToDouble(box.GetAttribute("Right"), "\"Right\""); });
    TolerantStep(
        [&] { point2.y = cornerPoint.y + ToDouble(box.GetAttribute("Bottom"), "\"Bottom\""); });

    // The drawing is one step: without every value it is not attempted. A box too large for
    // whole 32-bit units comes back from DrawSign as a failure and is skipped here, unrecorded.
    TolerantStep([&] {
      const std::string signType = Required(box.GetAttribute("Type"), "Type");
      const std::string signValue = Required(entry.GetAttribute("Value"), "Value");
      const std::int16_t angle = RoundToInt16(ToDouble(box.GetAttribute("Angle"), "\"Angle\""));
      const std::string fontName = Required(box.GetAttribute("FontName"), "FontName");
      // Read with a leading "0", so that an empty size is 0 and ".5" is 0.5.
      const std::string fontSizeText = "0" + Required(box.GetAttribute("FontSize"), "FontSize");
      const double fontSize = ToDouble(std::string_view(fontSizeText), "\"FontSize\"");
      DrawSign(state, signType, signValue, point1, point2, angle, fontName, fontSize);
    });
  }

  const std::string name = BoxOrEntry(box, entry, "PropName");
  if (name.empty()) return {};
  const std::string title = BoxOrEntry(box, entry, "PropTitle");
  const std::string value = AttributeOf(entry, "PropValue").value_or("");

  xml::Element prop;
  TolerantStep([&] {
    prop = state.ResultDoc().CreateElement("Prop");
    prop.SetAttribute("Name", name);
    prop.SetAttribute("Title", title);
    prop.SetAttribute("Value", value);
  });
  return prop;
}

xml::Element ApplySign(picker::PickerState& state, const xml::Element& xmlSignsCfgEle,
                       const xml::Element& xmlSignEle, std::int16_t index,
                       const Point& cornerPoint) {
  xml::Node entry;
  TolerantStep([&] {
    if (index >= 0) entry = xmlSignEle.ChildAt(static_cast<std::size_t>(index));
  });
  return ApplySignEntry(state, xmlSignsCfgEle, entry, cornerPoint);
}

}  // namespace korvelin::sign
