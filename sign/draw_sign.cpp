#include "sign/draw_sign.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <string_view>
#include <utility>

#include "core/failure.h"
#include "core/number.h"
#include "host/acad_objects.h"

namespace korvelin::sign {
namespace {

// The box in whole drawing units. Width and height come from the exact differences of the box
// points, not from rounded edges.
struct WholeBox {
  std::int32_t left = 0;
  std::int32_t bottom = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

WholeBox ToWholeBox(const Point& point1, const Point& point2) {
  return {RoundToInt32(point1.x), RoundToInt32(point2.y), RoundToInt32(point2.x - point1.x),
          RoundToInt32(point1.y - point2.y)};
}

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsPicture(std::string_view signType) {
  constexpr std::string_view kPicture = "PICTURE";
  if (signType.size() != kPicture.size()) return false;
  for (std::size_t i = 0; i < kPicture.size(); ++i) {
    if (AsciiUpper(signType[i]) != kPicture[i]) return false;
  }
  return true;
}

double ToRadians(std::int16_t angle) { return angle * std::numbers::pi / 180.0; }

// The picture's lower-left corner before turning; at a quarter turn the sizes swap, so that the
// image's width runs along the box's height.
Point PictureInsertion(const WholeBox& box, std::int16_t angle, std::int32_t& width,
                       std::int32_t& height) {
  switch (angle) {
    case 0:
      return {static_cast<double>(box.left), static_cast<double>(box.bottom), 0.0};
    case 90:
      std::swap(width, height);
      return {static_cast<double>(CheckedAdd32(box.left, box.width)),
              static_cast<double>(box.bottom), 0.0};
    case 180:
      return {static_cast<double>(CheckedAdd32(box.left, box.width)),
              static_cast<double>(CheckedAdd32(box.bottom, box.height)), 0.0};
    case 270:
      std::swap(width, height);
      return {static_cast<double>(box.left),
              static_cast<double>(CheckedAdd32(box.bottom, box.height)), 0.0};
    default:
      return {};
  }
}

// The text's top-left attachment point before turning. The quarters stay unrounded: a box 10
// wide puts a text at 90 degrees 7.5 units right of its left edge.
Point TextInsertion(const WholeBox& box, std::int16_t angle) {
  const double quarterWidth = box.width / 4.0;
  const double quarterHeight = box.height / 4.0;
  switch (angle) {
    case 0:
      return {static_cast<double>(box.left),
              static_cast<double>(CheckedAdd32(box.bottom, box.height)), 0.0};
    case 90:
      return {CheckedAdd32(box.left, box.width) - quarterWidth, static_cast<double>(box.bottom),
              0.0};
    case 180:
      return {static_cast<double>(CheckedAdd32(box.left, box.width)),
              CheckedAdd32(box.bottom, box.height) - quarterHeight, 0.0};
    case 270:
      return {box.left + quarterWidth, static_cast<double>(CheckedAdd32(box.bottom, box.height)),
              0.0};
    default:
      return {};
  }
}

// The block that receives new entities: model space when it is active, else paper space.
std::shared_ptr<host::AcadBlock> ActiveBlock(host::AcadDocument& drawing) {
  return drawing.ActiveSpace() == host::kModelSpace ? drawing.ModelSpace() : drawing.PaperSpace();
}

std::string ComposeText(const std::string& signValue, const std::string& fontName) {
  if (fontName.empty()) return signValue;
  return "{\\f" + fontName + ";" + signValue + "}";
}

}  // namespace

void DrawSign(picker::PickerState& state, const std::string& signType, const std::string& signValue,
              const Point& point1, const Point& point2, std::int16_t angle,
              const std::string& fontName, double fontSize) {
  // An overflow here goes back to the caller unrecorded: the sign is skipped.
  const WholeBox box = ToWholeBox(point1, point2);

  try {
    const double rotation = ToRadians(angle);
    host::AcadDocument& drawing = state.Doc();
    if (IsPicture(signType)) {
      std::int32_t width = box.width;
      std::int32_t height = box.height;
      const Point insertion = PictureInsertion(box, angle, width, height);
      const auto space = ActiveBlock(drawing);
      const auto image = space->AddRaster(signValue, insertion, 1.0, rotation);
      // Magnitudes in double: the magnitude of the lowest 32-bit value does not fit 32 bits.
      image->SetImageHeight(std::fabs(static_cast<double>(height)));
      image->SetImageWidth(std::fabs(static_cast<double>(width)));
    } else {
      const Point insertion = TextInsertion(box, angle);
      const auto space = ActiveBlock(drawing);
      // The width is handed on signed: what a negative width means is the host's concern.
      const auto text = space->AddMText(insertion, static_cast<double>(box.width),
                                        ComposeText(signValue, fontName));
      text->SetHeight(std::fabs(static_cast<double>(box.height)) * fontSize);
      text->Rotate(insertion, rotation);
      text->Update();
    }
  } catch (const Failure&) {
    state.RecordCurrentFailure();
  }
}

}  // namespace korvelin::sign
