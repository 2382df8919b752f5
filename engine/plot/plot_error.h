// The failure the plot tier throws: a plot file that cannot be written, or a drawing that cannot
// be put on a page (a window too large for the page's logical coordinates).
//
// The description names the file or the value at fault. An unknown plotter configuration is not
// a PlotError: PlotToFile reports it through its result. Values only; safe to copy between
// threads.
#pragma once

#include "core/failure.h"

namespace korvelin::engine::plot {

class PlotError : public korvelin::Failure {
 public:
  using korvelin::Failure::Failure;
};

}  // namespace korvelin::engine::plot
