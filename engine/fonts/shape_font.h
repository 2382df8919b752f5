// Compiled shape fonts: the single-stroke vector fonts of CAD programs, read from their binary
// form and measured by running their shape vectors.
//
// A file opens with a signature line ("<program> shapes 1.0", "shapes 1.1", "unifont 1.0" or
// "bigfont 1.0"), CR LF and the byte 0x1A. Shapes 1.0/1.1 files have an index of (number,
// length) pairs and shape 0 holding the font's name and its "above" and "below" heights; a
// unifont has the font definition first and then (number, length, bytes) records numbered by
// Unicode code point; a big font has escape ranges and an index of (number, length, offset)
// entries, and its shapes are double-byte codes. docs/text-metrics.md lists the shape codes
// read (vectors, pen up and down, scale, position stack, sub-shapes, displacements, octant,
// fractional and bulge arcs, the vertical-only flag).
// The text height is the font's "above" value: a glyph's box is the box of its pen-down
// strokes (arcs exact to a few thousandths), its advance where the pen ends. Not a renderer:
// vertical text is measured as horizontal. Faces are immutable after reading: any thread.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "engine/fonts/face.h"

namespace korvelin::engine::fonts {

// Reads a shapes, unifont or big font file as a text face (the signature tells which). Throws
// FontError naming the file and the offset when the file is not a shape font, is cut short or its
// definitions run past their bounds (a sub-shape chain deeper than 16, a position stack deeper than
// 16).
std::unique_ptr<Face> OpenShapeFont(const std::filesystem::path& path);
// The same from the file's bytes; `name` names it in errors and plots.
std::unique_ptr<Face> ReadShapeFont(std::string_view bytes, const std::filesystem::path& name);

// A text face of `primary` that takes each character the big font has from `bigFont`: the big
// font's shapes are scaled to the primary font's height. Owns neither; both must outlive it.
std::unique_ptr<Face> CombineWithBigFont(const Face& primary, const Face& bigFont);

}  // namespace korvelin::engine::fonts
