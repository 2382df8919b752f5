/*
 * Opens TrueType and OpenType faces through the FreeType function table and measures them in units
 * of their cap height. OpenOutlineFace starts a library, opens the face and hands both to an
 * OutlineFace, which releases them when destroyed. The cap height is read first, in the
 * constructor, since descent, glyph boxes and kerning are divided by it. Characters below U+0250
 * and printable ASCII pairs are answered from tables filled once; the rest goes to FreeType under
 * a mutex, because both ways read through the same FT_Face.
 */
#include "engine/fonts/outline_face.h"

#include <array>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "engine/fonts/font_error.h"
#include "engine/fonts/freetype_library.h"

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
  OutlineFace(std::string name, std::filesystem::path path, const FreeTypeLibrary& ft,
              FT_Library library, FT_Face face)
      : Face(std::move(name), std::move(path), FaceKind::kOutline),
        ft_(ft),
        library_(library),
        face_(face) {
    // Must come before the descent, which divides by it. ReadCapHeight gives a value above zero on
    // each of its paths, so the divisions stay defined. A descender of -300 with a cap height of
    // 1500 gives a descent of 0.2.
    capHeight_ = ReadCapHeight();
    descent_ = face_->descender < 0 ? -static_cast<double>(face_->descender) / capHeight_ : 0.0;
  }
  ~OutlineFace() override {
    // The face goes before the library that made it: FT_Done_FreeType frees the library's
    // remaining faces too, so the other order would free this one twice.
    ft_.doneFace(face_);
    ft_.doneFreeType(library_);
  }

  GlyphBox Glyph(char32_t c) const override {
    if (c < kTableEnd) {
      // The lookup needs no lock: call_once makes the filled tables visible to each thread that
      // returns from it, and nothing writes to them afterwards.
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
    // LoadTables leaves kerning_ empty for a face without kerning, so this test must stay ahead of
    // the lookup.
    if (!FT_HAS_KERNING(face_)) return 0.0;
    if (left >= kKernFirst && left < kKernEnd && right >= kKernFirst && right < kKernEnd) {
      LoadTables();
      // One row per left character: 'A' (0x41) before 'V' (0x56) is entry 33 * 95 + 54 = 3189.
      return kerning_[(left - kKernFirst) * kKernSpan + (right - kKernFirst)];
    }
    // Pairs outside the table are looked up again on each call; unlike glyphs, they are not kept.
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
    const auto* os2 = static_cast<const TT_OS2*>(ft_.getSfntTable(face_, FT_SFNT_OS2));
    if (os2 != nullptr && os2->version >= 2 && os2->sCapHeight > 0) return os2->sCapHeight;
    // No cap height in the face: the top of its capital H, else 70 % of the em.
    const FT_UInt index = ft_.getCharIndex(face_, 'H');
    if (index != 0 && ft_.loadGlyph(face_, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0) {
      FT_BBox box;
      ft_.outlineGetBBox(&face_->glyph->outline, &box);
      if (box.yMax > 0) return static_cast<double>(box.yMax);
    }
    return 0.7 * (face_->units_per_EM > 0 ? face_->units_per_EM : 1000);
  }

  // Reads glyph `c` (its missing-glyph box when the face lacks it). Caller holds the lock or
  // is inside the once-flag.
  Read ReadGlyph(char32_t c) const {
    Read read;
    const FT_UInt index = ft_.getCharIndex(face_, c);
    read.has = index != 0;
    if (ft_.loadGlyph(face_, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) !=
        0) {
      // The face maps the character when `has` is true, but its glyph did not load, so the box
      // keeps its defaults.
      return read;
    }
    const FT_GlyphSlot slot = face_->glyph;
    const double scale = 1.0 / capHeight_;
    read.box.advance = static_cast<double>(slot->metrics.horiAdvance) * scale;
    // A space has an advance but no points, and keeps the default box.
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_points > 0) {
      FT_BBox box;
      ft_.outlineGetBBox(&slot->outline, &box);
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
    const FT_UInt l = ft_.getCharIndex(face_, left);
    const FT_UInt r = ft_.getCharIndex(face_, right);
    if (l == 0 || r == 0 || ft_.getKerning(face_, l, r, FT_KERNING_UNSCALED, &delta) != 0) {
      return 0.0;
    }
    // Only the horizontal part counts: -150 units at a cap height of 1500 give -0.1.
    return static_cast<double>(delta.x) / capHeight_;
  }

  void LoadTables() const {
    std::call_once(loaded_, [this] {
      // Another thread may be reading a character outside the tables through face_ at this moment,
      // so the once-flag alone is not enough. Callers must not hold mutex_ when they get here,
      // since one thread cannot lock a std::mutex twice.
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

  const FreeTypeLibrary& ft_;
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
  return OpenOutlineFace(FreeType(), path, index);
}

std::unique_ptr<Face> OpenOutlineFace(const FreeTypeLibrary& ft, const std::filesystem::path& path,
                                      long index) {
  // The same words for every file, so that the font library reports them once.
  if (!ft.failure.empty())
    throw FontError("TrueType and OpenType fonts are not read: " + ft.failure);
  FT_Library library = nullptr;
  if (ft.initFreeType(&library) != 0) {
    throw FontError("Cannot start FreeType to read font \"" + path.string() + "\"");
  }
  FT_Face face = nullptr;
  if (ft.newFace(library, path.c_str(), index, &face) != 0) {
    // No OutlineFace owns the library yet, so the failures from here on release by hand what has
    // been opened.
    ft.doneFreeType(library);
    throw FontError("Font \"" + path.string() + "\" is not a TrueType or OpenType font");
  }
  if (!FT_IS_SCALABLE(face)) {
    ft.doneFace(face);
    ft.doneFreeType(library);
    throw FontError("Font \"" + path.string() + "\" has no outlines");
  }
  // Has to precede the OutlineFace constructor, which may look up 'H' by its Unicode value. The
  // result is not checked: a face without a Unicode charmap is still opened.
  ft.selectCharmap(face, FT_ENCODING_UNICODE);
  std::string name = face->family_name != nullptr ? face->family_name : path.stem().string();
  // Family "Sans" with style "Bold" becomes "Sans Bold", with "Regular" it stays "Sans".
  if (face->style_name != nullptr && std::string_view(face->style_name) != "Regular" &&
      std::string_view(face->style_name) != "Book" && std::string_view(face->style_name) != "") {
    name += std::string(" ") + face->style_name;
  }
  return std::make_unique<OutlineFace>(std::move(name), path, ft, library, face);
}

}  // namespace korvelin::engine::fonts
