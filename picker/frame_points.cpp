/*
 * Derives a frame's corners from its insertion point and configured size, then shifts a separate
 * reference point on the axes the title bar switches on, by the amounts the frame gives.
 */
#include "picker/frame_points.h"

#include <string_view>

#include "core/failure.h"
#include "core/number.h"

namespace korvelin::picker {
namespace {

// True when the text holds something besides spaces (only spaces are trimmed, as the
// configuration's switches are written by hand with padding).
bool IsNonBlank(std::string_view text) { return text.find_first_not_of(' ') != text.npos; }

}  // namespace

FramePoints ComputeFramePoints(const Point& insertion, const xml::Element& xmlFrameEle,
                               const xml::Element& xmlTitleBarEle) {
  const double width = ToDouble(xmlFrameEle.GetAttribute("Width"), "the frame's \"Width\"");
  const double height = ToDouble(xmlFrameEle.GetAttribute("Height"), "the frame's \"Height\"");

  FramePoints points;
  points.cornerPoint = Point{insertion.x + width, insertion.y, insertion.z};
  // Width 420 and height 297 inserted at (10, 20, 0) give top left (10, 317, 0) and bottom right
  // (430, 20, 0).
  points.topLeftPoint = Point{insertion.x, insertion.y + height, insertion.z};
  // Copied before the loop below, which shifts cornerPoint alone.
  points.bottomRightPoint = points.cornerPoint;

  struct Addition {
    const char* name;
    double Point::*axis;
  };
  constexpr Addition kAdditions[] = {
      {"X_Addition", &Point::x}, {"Y_Addition", &Point::y}, {"Z_Addition", &Point::z}};
  if (!xmlTitleBarEle) {
    throw SystemError(SystemError::Kind::kObjectRequired,
                      "the title bar the frame configuration names does not exist");
  }
  for (const Addition& addition : kAdditions) {
    const auto switchValue = xmlTitleBarEle.GetAttribute(addition.name);
    // Even "0" switches the axis on, and the frame must then hold a numeric addition or the call
    // throws.
    if (!switchValue || !IsNonBlank(*switchValue)) continue;
    points.cornerPoint.*addition.axis +=
        ToDouble(xmlFrameEle.GetAttribute(addition.name),
                 std::string("the frame's \"") + addition.name + "\"");
  }
  return points;
}

}  // namespace korvelin::picker
