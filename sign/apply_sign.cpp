#include "sign/apply_sign.h"
namespace korvelin::sign {
xml::Element ApplySign(picker::PickerState&, const xml::Element&, const xml::Element&,
                       std::int16_t, const Point&) {
  return {};
}
}  // namespace korvelin::sign
