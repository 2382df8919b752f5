// Resolution of one sign-list entry against the sign boxes: draws it into its box and builds its
// property.
#pragma once

#include <cstdint>

#include "core/point.h"
#include "picker/picker_state.h"
#include "xml/document.h"

namespace korvelin::sign {

// The entry's "Prop" element (not attached), or nothing when no property name resolves. Carries
// out every step on its own and skips a failing one without recording it; never throws.
xml::Element ApplySign(picker::PickerState& state, const xml::Element& xmlSignsCfgEle,
                       const xml::Element& xmlSignEle, std::int16_t index,
                       const Point& cornerPoint);

}  // namespace korvelin::sign
