#include "engine/plot/drawing_units.h"

#include <array>

namespace korvelin::engine::plot {

double MillimetresPerUnit(int insertionUnits) {
  // $INSUNITS 0 .. 24, in millimetres per unit.
  static constexpr std::array<double, 25> kMillimetres = {
      1.0,                      // 0 unitless: as the page takes it
      25.4,                     // 1 inches
      304.8,                    // 2 feet
      1609344.0,                // 3 miles
      1.0,                      // 4 millimetres
      10.0,                     // 5 centimetres
      1000.0,                   // 6 metres
      1.0e6,                    // 7 kilometres
      2.54e-5,                  // 8 microinches
      0.0254,                   // 9 mils
      914.4,                    // 10 yards
      1.0e-7,                   // 11 angstroms
      1.0e-6,                   // 12 nanometres
      1.0e-3,                   // 13 microns
      100.0,                    // 14 decimetres
      1.0e4,                    // 15 decametres
      1.0e5,                    // 16 hectometres
      1.0e12,                   // 17 gigametres
      1.495978707e14,           // 18 astronomical units
      9.4607304725808e18,       // 19 light years
      3.0856775814913673e19,    // 20 parsecs
      1200000.0 / 3937.0,       // 21 US survey feet
      1200000.0 / 3937.0 / 12,  // 22 US survey inches
      1200000.0 / 3937.0 * 3,   // 23 US survey yards
      1609347.2186944373,       // 24 US survey miles
  };
  if (insertionUnits < 0 || insertionUnits >= static_cast<int>(kMillimetres.size())) return 1.0;
  return kMillimetres[static_cast<std::size_t>(insertionUnits)];
}

}  // namespace korvelin::engine::plot
