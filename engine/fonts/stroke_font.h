// The single-stroke face that stands in for a shape font the drawing names but nobody has:
// the Hershey Roman Simplex glyphs of Debian's hershey-fonts-data (futural.jhf), the stroke
// letters that simplex shape fonts were drawn after. Measured like a shape font: a glyph's box
// is the box of its strokes, its advance the glyph's right bound less its left, and the text
// height the height of its capital H.
// A .jhf file holds one glyph per record (a five-digit number, a three-digit count of
// coordinate pairs, the left and right bounds, then pairs of letters offset from "R", with
// " R" lifting the pen); the records follow ASCII from the space. Not a renderer. Immutable
// after reading: any thread.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "engine/fonts/face.h"

namespace korvelin::engine::fonts {

// Where Debian installs the substitute.
inline constexpr std::string_view kStrokeSubstitutePath = "/usr/share/hershey-fonts/futural.jhf";

// Reads a .jhf file. Throws FontError naming the file and the record at fault.
std::unique_ptr<Face> OpenStrokeFont(const std::filesystem::path& path);
std::unique_ptr<Face> ReadStrokeFont(std::string_view text, const std::filesystem::path& name);

// The face of last resort, for a machine without any font file: every character advances 0.6
// and inks from 0.05 to 0.55 of the height and from the baseline to the cap height.
std::unique_ptr<Face> MakeBoxFace();

}  // namespace korvelin::engine::fonts
