// The reference points of one drawing frame, from its insertion point and its configuration.
//
// cornerPoint is the frame's bottom-right point with the configured additions: the origin of the
// title-bar windows, the detail-bar blocks and the sign boxes. topLeftPoint and bottomRightPoint
// are the frame's own corners, without additions, handed to the split. Pure computation, no
// state; thread-compatible.
#pragma once

#include "core/point.h"
#include "xml/document.h"

namespace korvelin::picker {

struct FramePoints {
  Point cornerPoint;
  Point topLeftPoint;
  Point bottomRightPoint;
};

// The points of a frame inserted at `insertion` whose configuration `xmlFrameEle` gives "Width"
// and "Height". For X, Y and Z in that order, the frame's "X_Addition" (...) is added to
// cornerPoint when the title bar `xmlTitleBarEle` carries an attribute of that name that is not
// blank once surrounding spaces are removed; the title bar's value is only tested.
//
// Throws SystemError (type mismatch) for a missing or non-numeric "Width", "Height" or tested
// addition, SystemError (object required) when the title bar is nothing, at the first test, and
// XmlError when the frame element is nothing.
FramePoints ComputeFramePoints(const Point& insertion, const xml::Element& xmlFrameEle,
                               const xml::Element& xmlTitleBarEle);

}  // namespace korvelin::picker
