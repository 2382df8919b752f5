/*
 * Lays a UTF-8 string out on one line, moving a pen by kerning and advance and joining the ink
 * boxes into one.
 */
#include "engine/fonts/face.h"

#include <algorithm>

#include "core/utf8.h"

namespace korvelin::engine::fonts {

RunMetrics Face::Measure(std::string_view text) const {
  RunMetrics run;
  double pen = 0.0;
  char32_t previous = 0;
  bool first = true;
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = utf8::Next(text, pos);
    // Kerning moves the pen before the box is placed: after an advance of 0.7, kerning -0.1 and
    // minX 0.05 put the ink at 0.65.
    if (!first) pen += Kerning(previous, c);
    const GlyphBox glyph = Glyph(c);
    if (glyph.ink) {
      const double minX = pen + glyph.minX;
      const double maxX = pen + glyph.maxX;
      if (!run.ink) {
        run.minX = minX;
        run.maxX = maxX;
        run.minY = glyph.minY;
        run.maxY = glyph.maxY;
        run.ink = true;
      } else {
        run.minX = std::min(run.minX, minX);
        run.maxX = std::max(run.maxX, maxX);
        run.minY = std::min<double>(run.minY, glyph.minY);
        run.maxY = std::max<double>(run.maxY, glyph.maxY);
      }
    }
    pen += glyph.advance;
    previous = c;
    first = false;
  }
  run.advance = pen;
  return run;
}

}  // namespace korvelin::engine::fonts
