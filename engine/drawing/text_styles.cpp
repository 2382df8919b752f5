/*
 * Reads STYLE records into font requests and gives decoded texts their fonts. Read has to come
 * first; Attach then maps a text's style name to a face through FaceOf, which resolves the font on
 * first use and caches it in the style. That cache is atomic, so several threads may attach fonts
 * at once after Read has finished.
 */
#include "engine/drawing/text_styles.h"

#include <variant>

#include "core/ascii_case.h"

namespace korvelin::engine::drawing {

namespace {

// The TrueType style flags of the ACAD XDATA on a STYLE record (1071).
constexpr std::int64_t kItalicFlag = 0x1000000;
constexpr std::int64_t kBoldFlag = 0x2000000;

}  // namespace

void TextStyles::Read(const dxf::DxfFile& file, const dxf::Structure& structure,
                      std::filesystem::path folder) {
  folder_ = std::move(folder);
  const dxf::Table* table = structure.FindTable("STYLE");
  if (table == nullptr) return;
  for (const dxf::Record& r : table->records) {
    auto style = std::make_unique<Style>();
    bool shapeFile = false;
    for (std::size_t i = r.tags.begin + 1; i < r.xdataBegin; ++i) {
      switch (file.Code(i)) {
        case 2:
          style->name = file.Text(i);
          break;
        case 3:
          style->request.file = file.Text(i);
          break;
        case 4:
          style->request.bigFont = file.Text(i);
          break;
        case 70:
          shapeFile = (file.Integer(i) & 1) != 0;
          break;
        default:
          break;
      }
    }
    // ACAD XDATA: 1000 the TrueType family, 1071 its bold and italic flags.
    bool acad = false;
    // The 1001 tags divide the XDATA by application, so `acad` is set anew at each one and the
    // 1000 and 1071 of other applications are passed over.
    for (std::size_t i = r.xdataBegin; i < r.tags.end; ++i) {
      const int code = file.Code(i);
      if (code == 1001) {
        acad = file.Text(i) == "ACAD";
      } else if (acad && code == 1000 && style->request.family.empty()) {
        style->request.family = file.Text(i);
      } else if (acad && code == 1071) {
        // A value of 0x3000000 sets both italic and bold; the other bits are ignored.
        const std::int64_t flags = file.Integer(i);
        style->request.italic = (flags & kItalicFlag) != 0;
        style->request.bold = (flags & kBoldFlag) != 0;
      }
    }
    // An entry with 70 & 1 names a shape file and not a text style, so it is left out.
    if (shapeFile || style->name.empty()) continue;
    styles_.push_back(std::move(style));
  }
}

const TextStyles::Style* TextStyles::Find(std::string_view name) const {
  for (const auto& style : styles_) {
    if (EqualsNoCase(style->name, name)) return style.get();
  }
  return nullptr;
}

const fonts::Face* TextStyles::FaceOf(std::string_view name) const {
  // The order is the named style, then "Standard", then the library's own standard face, so the
  // result is not null.
  const Style* style = Find(name);
  if (style == nullptr) style = Find("Standard");
  if (style == nullptr) return &fonts::FontLibrary::Shared().Standard();
  // Acquire pairs with the release below: a thread that sees the pointer also sees what was
  // written to the face before it was stored.
  const fonts::Face* face = style->face.load(std::memory_order_acquire);
  if (face == nullptr) {
    // Two threads may resolve at once; the library gives both the same face.
    face = &fonts::FontLibrary::Shared().Resolve(style->request, folder_);
    style->face.store(face, std::memory_order_release);
  }
  return face;
}

// Shapes other than TEXT and MTEXT ones are left untouched.
void TextStyles::Attach(geometry::Shape& shape) const {
  if (auto* text = std::get_if<geometry::TextShape>(&shape)) {
    text->font = FaceOf(text->style);
  } else if (auto* mtext = std::get_if<geometry::MTextShape>(&shape)) {
    mtext->font = FaceOf(mtext->style);
  }
}

}  // namespace korvelin::engine::drawing
