#include "sign/draw_sign.h"
namespace korvelin::sign {
void DrawSign(picker::PickerState&, const std::string&, const std::string&, const Point&,
              const Point&, std::int16_t, const std::string&, double) {}
}  // namespace korvelin::sign
