#include "split/split_file.h"
#include "core/failure.h"
namespace korvelin::split {
xml::Element SplitFile(picker::PickerState& state, const std::vector<double>&,
                       const std::vector<double>&, const std::string&) {
  state.RecordFailure("not built yet");
  return {};
}
}  // namespace korvelin::split
