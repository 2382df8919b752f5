// Drawing one resolved sign into its box: a raster picture stretched over the box, or multi-line
// text with an optional font, turned by the box's angle.
//
// The box is first taken in whole drawing units (edges and sizes rounded to 32-bit integers,
// halves to even); the angle picks the insertion corner, and for a picture at a quarter turn the
// sizes swap so that the turned image covers the box. This is not a layout engine: whether text
// stays inside its box depends on the text. Single-threaded, on the thread of the frame scan.
#pragma once

#include <cstdint>
#include <string>

#include "core/point.h"
#include "picker_state/picker_state.h"

namespace korvelin::sign {

// Adds one raster image (`signType` "Picture" in any letter case, `signValue` its file) or one
// multi-line text (`signValue` its text) to the active space of the open drawing.
//
// When the box's edges or sizes do not fit 32-bit integers it throws SystemError(kOverflow)
// without recording anything and draws nothing. Every later failure (an overflowing insertion
// corner, the host refusing the entity, a size, the rotation or the update) is recorded in
// `state` and it returns normally; an entity the host already created stays as far as it was set
// up.
void DrawSign(picker::PickerState& state, const std::string& signType, const std::string& signValue,
              const Point& point1, const Point& point2, std::int16_t angle,
              const std::string& fontName, double fontSize);

}  // namespace korvelin::sign
