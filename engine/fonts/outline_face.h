// A TrueType or OpenType face read with FreeType (loaded when the first face is opened): glyph
// advances, the exact boxes of the glyph outlines (curves included, not their control points)
// and 'kern' table pair kerning, all in font units divided by the face's cap height (OS/2
// sCapHeight, else the top of its "H").
//
// Not a rasteriser and not a shaper: no hinting, no GPOS kerning, no ligatures. The glyphs of
// U+0020..U+024F and the kerning of printable ASCII pairs are read into tables on first use;
// other characters are read on demand under a lock and kept. Thread-safe: any number of threads
// may measure one face at once.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/fonts/face.h"

namespace korvelin::engine::fonts {

// Opens face `index` of `path` (a .ttc holds several) and reads its names and cap height; the
// glyph tables are read when first measured. Throws FontError naming the file when FreeType
// cannot read it or it has no outlines, and naming FreeType's library and the reason when that
// cannot be loaded (the same words for every file).
std::unique_ptr<Face> OpenOutlineFace(const std::filesystem::path& path, long index = 0);

// The same with the FreeType functions of `freetype` (freetype_library.h), which outlives the
// face.
struct FreeTypeLibrary;
std::unique_ptr<Face> OpenOutlineFace(const FreeTypeLibrary& freetype,
                                      const std::filesystem::path& path, long index);

}  // namespace korvelin::engine::fonts
