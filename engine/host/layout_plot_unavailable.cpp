// Built while the plot tier is not part of the tree: no plotter configuration is known, so
// nothing is ever plotted.
#include "engine/host/layout_plot.h"

namespace korvelin::engine {

bool PlotLayoutToFile(const drawing::Drawing& /*drawing*/, const drawing::Layout& /*layout*/,
                      const std::string& /*plotFile*/, const SpaceIndex* /*index*/) {
  return false;
}

}  // namespace korvelin::engine
