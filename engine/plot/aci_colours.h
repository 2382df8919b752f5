// The 256 colours of the CAD colour index (ACI, DXF group 62) as RGB, and the colour rule of a
// plot on white paper. Not a plot style table: no colour is mapped to a pen or a grey. Constant
// data and pure functions: any thread.
#pragma once

#include <cstdint>

#include "engine/plot/backend.h"

namespace korvelin::engine::plot {

// The RGB value of ACI `index` 1..255; 0 and 256 (by block, by layer) and anything out of range
// give ACI 7 (white).
Rgb AciColour(int index);

// An RGB from a true-colour value 0xRRGGBB.
Rgb TrueColour(std::int32_t value);

// The colour a plot on white paper uses: pure white (ACI 7, ACI 255, true colour white) plots
// black, so that it stays visible; every other colour is kept.
Rgb OnWhitePaper(Rgb colour);

}  // namespace korvelin::engine::plot
