#include "extract/title_bar.h"
#include "core/failure.h"
namespace korvelin::extract {
xml::Element PickProp(picker::PickerState&, const xml::Element&, std::int16_t, const Point&) {
  throw SystemError(SystemError::Kind::kInvalidArgument, "not built yet");
}
xml::Element PickTitleBar(picker::PickerState&, const xml::Element&, const Point&, xml::Element&) {
  throw SystemError(SystemError::Kind::kInvalidArgument, "not built yet");
}
}  // namespace korvelin::extract
