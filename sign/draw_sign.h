// Drawing one resolved sign into its box: a raster picture stretched over the box, or multi-line
// text with an optional font, turned by the box's angle.
#pragma once

#include <cstdint>
#include <string>

#include "core/point.h"
#include "picker/picker_state.h"

namespace korvelin::sign {

// Draws the sign. When the box's edges or size do not fit 32-bit integers it throws
// SystemError(kOverflow) unrecorded and draws nothing; every later failure is recorded and it
// returns normally, keeping what the host created.
void DrawSign(picker::PickerState& state, const std::string& signType,
              const std::string& signValue, const Point& point1, const Point& point2,
              std::int16_t angle, const std::string& fontName, double fontSize);

}  // namespace korvelin::sign
