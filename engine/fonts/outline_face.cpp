#include "engine/fonts/outline_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_TRUETYPE_TABLES_H

#include <array>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "engine/fonts/font_error.h"

namespace korvelin::engine::fonts {

namespace {

// Glyphs read into the table on first use: Basic Latin to Latin Extended-B, which covers the
// texts of title bars and parts lists in European languages.
constexpr char32_t kTableEnd = 0x250;
// Kerning pairs read into the table: printable ASCII.
constexpr char32_t kKernFirst = 0x20;
constexpr char32_t kKernEnd = 0x7F;
constexpr std::size_t kKernSpan = kKernEnd - kKernFirst;

class OutlineFace final : public Face {
 public:
  OutlineFace(std::string name, std::filesystem::path path, FT_Library library, FT_Face face)
      : Face(std::move(name), std::move(path), FaceKind::kOutline), library_(library), face_(face) {
    capHeight_ = ReadCapHeight();
    descent_ = face_->descender < 0 ? -static_cast<double>(face_->descender) / capHeight_ : 0.0;
  }
  ~OutlineFace() override {
    FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }

  GlyphBox Glyph(char32_t c) const override {
    if (c < kTableEnd) {
      LoadTables();
      return table_[c];
    }
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = others_.find(c);
    if (it == others_.end()) it = others_.emplace(c, ReadGlyph(c)).first;
    return it->second.box;
  }

  bool Has(char32_t c) const override {
    if (c < kTableEnd) {
      LoadTables();
      return has_[c];
    }
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = others_.find(c);
    if (it == others_.end()) it = others_.emplace(c, ReadGlyph(c)).first;
    return it->second.has;
  }

  double Kerning(char32_t left, char32_t right) const override {
    if (!FT_HAS_KERNING(face_)) return 0.0;
    if (left >= kKernFirst && left < kKernEnd && right >= kKernFirst && right < kKernEnd) {
      LoadTables();
      return kerning_[(left - kKernFirst) * kKernSpan + (right - kKernFirst)];
    }
    std::lock_guard<std::mutex> lock(mutex_);
    return ReadKerning(left, right);
  }

  double Descent() const override { return descent_; }
  double CapHeightPerEm() const override {
    return face_->units_per_EM > 0 ? capHeight_ / face_->units_per_EM : 0.0;
  }

 private:
  struct Read {
    GlyphBox box;
    bool has = false;
  };

  double ReadCapHeight() const {
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
    if (os2 != nullptr && os2->version >= 2 && os2->sCapHeight > 0) return os2->sCapHeight;
    // No cap height in the face: the top of its capital H, else 70 % of the em.
    const FT_UInt index = FT_Get_Char_Index(face_, 'H');
    if (index != 0 && FT_Load_Glyph(face_, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0) {
      FT_BBox box;
      FT_Outline_Get_BBox(&face_->glyph->outline, &box);
      if (box.yMax > 0) return static_cast<double>(box.yMax);
    }
    return 0.7 * (face_->units_per_EM > 0 ? face_->units_per_EM : 1000);
  }

  // Reads glyph `c` (its missing-glyph box when the face lacks it). Caller holds the lock or
  // is inside the once-flag.
  Read ReadGlyph(char32_t c) const {
    Read read;
    const FT_UInt index = FT_Get_Char_Index(face_, c);
    read.has = index != 0;
    if (FT_Load_Glyph(face_, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) !=
        0) {
      return read;
    }
    const FT_GlyphSlot slot = face_->glyph;
    const double scale = 1.0 / capHeight_;
    read.box.advance = static_cast<double>(slot->metrics.horiAdvance) * scale;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_points > 0) {
      FT_BBox box;
      FT_Outline_Get_BBox(&slot->outline, &box);
      read.box.minX = static_cast<double>(box.xMin) * scale;
      read.box.maxX = static_cast<double>(box.xMax) * scale;
      read.box.minY = static_cast<double>(box.yMin) * scale;
      read.box.maxY = static_cast<double>(box.yMax) * scale;
      read.box.ink = box.xMax > box.xMin || box.yMax > box.yMin;
    }
    return read;
  }

  double ReadKerning(char32_t left, char32_t right) const {
    FT_Vector delta{0, 0};
    const FT_UInt l = FT_Get_Char_Index(face_, left);
    const FT_UInt r = FT_Get_Char_Index(face_, right);
    if (l == 0 || r == 0 || FT_Get_Kerning(face_, l, r, FT_KERNING_UNSCALED, &delta) != 0) {
      return 0.0;
    }
    return static_cast<double>(delta.x) / capHeight_;
  }

  void LoadTables() const {
    std::call_once(loaded_, [this] {
      std::lock_guard<std::mutex> lock(mutex_);
      for (char32_t c = 0; c < kTableEnd; ++c) {
        const Read read = ReadGlyph(c);
        table_[c] = read.box;
        has_[c] = read.has;
      }
      if (FT_HAS_KERNING(face_)) {
        kerning_.assign(kKernSpan * kKernSpan, 0.0);
        for (char32_t l = kKernFirst; l < kKernEnd; ++l) {
          for (char32_t r = kKernFirst; r < kKernEnd; ++r) {
            kerning_[(l - kKernFirst) * kKernSpan + (r - kKernFirst)] = ReadKerning(l, r);
          }
        }
      }
    });
  }

  FT_Library library_;
  FT_Face face_;
  double capHeight_ = 1.0;
  double descent_ = 0.0;
  mutable std::once_flag loaded_;
  mutable std::mutex mutex_;  // guards face_ (FreeType faces are not thread-safe) and others_
  mutable std::array<GlyphBox, kTableEnd> table_{};
  mutable std::array<bool, kTableEnd> has_{};
  mutable std::vector<double> kerning_;
  mutable std::unordered_map<char32_t, Read> others_;
};

}  // namespace

std::unique_ptr<Face> OpenOutlineFace(const std::filesystem::path& path, long index) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    throw FontError("Cannot start FreeType to read font \"" + path.string() + "\"");
  }
  FT_Face face = nullptr;
  if (FT_New_Face(library, path.c_str(), index, &face) != 0) {
    FT_Done_FreeType(library);
    throw FontError("Font \"" + path.string() + "\" is not a TrueType or OpenType font");
  }
  if (!FT_IS_SCALABLE(face)) {
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    throw FontError("Font \"" + path.string() + "\" has no outlines");
  }
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  std::string name = face->family_name != nullptr ? face->family_name : path.stem().string();
  if (face->style_name != nullptr && std::string_view(face->style_name) != "Regular" &&
      std::string_view(face->style_name) != "Book" && std::string_view(face->style_name) != "") {
    name += std::string(" ") + face->style_name;
  }
  return std::make_unique<OutlineFace>(std::move(name), path, library, face);
}

}  // namespace korvelin::engine::fonts
