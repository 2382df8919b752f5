// The real-world length of a drawing unit, from the drawing's $INSUNITS code.
//
// Plot formats that let a viewer measure (the W2D units opcode) state how long a drawing unit
// is in millimetres. A unitless drawing (0) and an unknown code are taken as millimetres, as the
// page itself takes one drawing unit as one millimetre. Pure function: any thread.
#pragma once

namespace korvelin::engine::plot {

double MillimetresPerUnit(int insertionUnits);

}  // namespace korvelin::engine::plot
