// A TrueType or OpenType face read with FreeType: glyph advances, the exact boxes of the glyph
// outlines (curves included, not their control points) and 'kern' table pair kerning, all in
// font units divided by the face's cap height (OS/2 sCapHeight, else the top of its "H").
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
// cannot read it or it has no outlines.
std::unique_ptr<Face> OpenOutlineFace(const std::filesystem::path& path, long index = 0);

}  // namespace korvelin::engine::fonts
