#include "extract/window_text.h"
#include "core/failure.h"
namespace korvelin::extract {
std::string GetTextInWindow(picker::PickerState&, const Point&, const Point&) {
  throw SystemError(SystemError::Kind::kInvalidArgument, "not built yet");
}
}  // namespace korvelin::extract
