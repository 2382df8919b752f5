// Built while the plot tier is not part of the tree: plotting is refused.
#include "cli/plot_command.h"

namespace korvelin::cli {

int PlotCommand(const PlotOptions& /*options*/, std::ostream& errors) {
  errors << "korvelin plot: this build has no plot engine\n";
  return 1;
}

}  // namespace korvelin::cli
