#include "sign/sign_step.h"
#include "core/failure.h"
namespace korvelin::sign {
void SignFrame(picker::PickerState&, const xml::Element&, const xml::Element&, const Point&,
               const xml::Element&, bool) {
  throw SystemError(SystemError::Kind::kInvalidArgument, "not built yet");
}
}  // namespace korvelin::sign
