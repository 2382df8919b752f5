// korvelin_dwf_view DWF SVG: draws what the strict DWF/W2D reader reads from a plotted package
// as an SVG page, for looking at DWF plots by eye (docs/visual-checks.md). Lines, areas, curves
// and texts as the reader returns them; a text's font height taken as the face's em height, as
// a DWF viewer takes it; images from the bytes the stream carries. What the stream writes with
// visibility off is not painted (a text so written stays in the SVG, fully transparent, for
// search). Prints what it read.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <numbers>
#include <sstream>
#include <string>

#include "engine/plot/w2d_reader.h"

namespace {

using korvelin::engine::plot::Rgb;
using korvelin::engine::plot::W2dPoint;

// Eight bytes hold the hash sign, six hex digits and the terminating null, which fits as long as
// each component is at most 255. For example, 255, 0, 128 gives #ff0080.
std::string Colour(const Rgb& c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
  return text;
}

// Serves both text content and attribute values. Apostrophes may stay as they are because the
// attributes written below are delimited by double quotes. Working byte by byte leaves multi-byte
// UTF-8 characters intact.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '<')
      out += "&lt;";
    else if (c == '&')
      out += "&amp;";
    else if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out;
}

// Every three bytes become four digits of six bits each, and a short tail is padded with equals
// signs so the length stays a multiple of four. The casts to unsigned char keep bytes above 127
// from being sign-extended into the neighbouring bits.
std::string Base64(const std::string& bytes) {
  static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Adding to i rather than subtracting from size() matters: the size is unsigned and would wrap
  // for inputs shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int k = 18; k >= 0; k -= 6) out += kDigits[(v >> k) & 63];
  }
  // One or two bytes are left over. A lone "M" (77) gives 77 >> 2 = 19, "T", then its low two bits
  // shifted up, 16, "Q", and two pads: "TQ==".
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: korvelin_dwf_view FILE.dwf OUT.svg\n";
    return 2;
  }
  try {
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const auto package = korvelin::engine::plot::ReadDwfPackage(buffer.str());
    std::string stream;
    // If several entries match, the last one in iteration order is the one drawn.
    for (const auto& [name, bytes] : package.entries) {
      if (name.ends_with(".w2d")) stream = bytes;
    }
    const auto page = korvelin::engine::plot::ReadW2d(stream);
    // The page's size from the viewport contour is not kept by the reader: take the extents.
    double width = 0, height = 0;
    // Coordinates are divided by 1000 to get millimetres, so a point at (420000, 297000) makes the
    // page 420 x 297. The extents start at zero and only grow, which keeps the page's lower left
    // corner at the origin.
    const auto extend = [&](const W2dPoint& p) {
      width = std::max(width, p.x / 1000.0);
      height = std::max(height, p.y / 1000.0);
    };
    // Invisible polylines count towards the extents too, although they are not painted.
    for (const auto& polyline : page.polylines)
      for (const auto& p : polyline.points) extend(p);
    for (const auto& image : page.images) extend(image.upperRight);
    // SVG's y axis points down, so heights are mirrored: on a 297 mm page, 297000 maps to 0 and 0
    // maps to 297. It reads height by reference, so it must not be called before the extents are
    // complete.
    const auto y = [&](std::int64_t v) { return height - v / 1000.0; };
    std::ofstream out(argv[2]);
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "mm\" height=\""
        << height << "mm\" viewBox=\"0 0 " << width << ' ' << height << "\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
    // SVG paints in document order, so curves cover polylines, images cover both, and texts come
    // out on top.
    for (const auto& polyline : page.polylines) {
      if (!polyline.visible) continue;
      out << "<polyline fill=\"" << (polyline.filled ? Colour(polyline.colour) : "none")
          << "\" stroke=\"" << Colour(polyline.colour) << "\" stroke-width=\"0.1\" points=\"";
      for (const auto& p : polyline.points) out << p.x / 1000.0 << ',' << y(p.y) << ' ';
      out << "\"/>\n";
    }
    for (const auto& curve : page.curves) {
      if (!curve.visible) continue;
      out << "<ellipse fill=\"none\" stroke=\"" << Colour(curve.colour)
          << "\" stroke-width=\"0.1\" cx=\"" << curve.center.x / 1000.0 << "\" cy=\""
          << y(curve.center.y) << "\" rx=\"" << curve.major / 1000.0 << "\" ry=\""
          << curve.minor / 1000.0 << "\"/>\n";
    }
    for (const auto& image : page.images) {
      if (!image.visible) continue;
      const std::string mime = image.format == "PNG" ? "image/png" : "image/jpeg";
      // SVG places an image by its top left corner, hence the left x with the upper y. Switching
      // off the aspect ratio stretches the picture to fill exactly the rectangle given by the two
      // corners.
      out << "<image preserveAspectRatio=\"none\" x=\"" << image.lowerLeft.x / 1000.0 << "\" y=\""
          << y(image.upperRight.y) << "\" width=\""
          << (image.upperRight.x - image.lowerLeft.x) / 1000.0 << "\" height=\""
          << (image.upperRight.y - image.lowerLeft.y) / 1000.0 << "\" href=\"data:" << mime
          << ";base64," << Base64(image.data) << "\"/>\n";
    }
    for (const auto& text : page.texts) {
      // A full turn is 65536 units, so 16384 is 90 degrees. The angle is negated below because a
      // positive SVG rotation turns clockwise on screen.
      const double degrees = text.font.rotation * 360.0 / 65536.0;
      // For invisible text, the inserted piece closes the fill value and opens fill-opacity, whose
      // closing quote comes from the next literal. The transforms apply right to left: the glyphs
      // are first scaled in width (1024 is normal, 512 half), then rotated, then moved into place.
      out << "<text font-family=\"" << Escaped(text.font.name) << "\" font-size=\""
          << text.font.height / 1000.0 << "\" fill=\"" << Colour(text.colour)
          << (text.visible ? "" : "\" fill-opacity=\"0") << "\" transform=\"translate("
          << text.position.x / 1000.0 << ',' << y(text.position.y) << ") rotate(" << -degrees
          << ") scale(" << text.font.widthScale / 1024.0 << ",1)\">" << Escaped(text.text)
          << "</text>\n";
    }
    out << "</svg>\n";
    std::cout << "polylines " << page.polylines.size() << ", curves " << page.curves.size()
              << ", contours " << page.contours.size() << ", texts " << page.texts.size()
              << ", images " << page.images.size() << ", layers";
    for (const auto& [number, name] : page.layers) std::cout << ' ' << number << ":" << name;
    std::cout << ", units";
    for (const auto& units : page.units) {
      std::cout << ' ' << units.label << " scale " << units.matrix.at(0);
    }
    std::cout << '\n';
    // Positions in this report keep y pointing up from the lower left, so they differ from the y
    // values in the SVG.
    for (const auto& image : page.images) {
      std::cout << "image " << image.format << ' ' << image.columns << 'x' << image.rows << " at "
                << image.lowerLeft.x / 1000.0 << ',' << image.lowerLeft.y / 1000.0 << " - "
                << image.upperRight.x / 1000.0 << ',' << image.upperRight.y / 1000.0 << ", "
                << image.data.size() << " bytes\n";
    }
    for (const auto& text : page.texts) {
      std::cout << "text '" << text.text << "' at " << text.position.x / 1000.0 << ','
                << text.position.y / 1000.0 << " font " << text.font.name << " height "
                << text.font.height / 1000.0 << " mm" << (text.visible ? "" : ", not painted")
                << '\n';
    }
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "korvelin_dwf_view: " << argv[1] << ": " << error.what() << '\n';
    return 1;
  }
}
