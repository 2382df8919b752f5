#include "extract/detail_bar.h"
#include "core/failure.h"
namespace korvelin::extract {
void PickDetailBar(picker::PickerState&, xml::Element&, const xml::Element&, const Point&,
                   const Point&) {
  throw SystemError(SystemError::Kind::kInvalidArgument, "not built yet");
}
void PickDetailBars(picker::PickerState&, const xml::Element&, const xml::Element&, const Point&,
                    xml::Element&) {
  throw SystemError(SystemError::Kind::kInvalidArgument, "not built yet");
}
}  // namespace korvelin::extract
