// Pictures in the DWF stream: placed, turned and cut as their corners say, decoding back to
// their pixels.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/plot/plot_frontend.h"
#include "engine/plot/w2d_reader.h"
#include "fake_plot_source.h"
#include "plot_test_files.h"

namespace korvelin::engine::plot {
namespace {

using testing::FakePlotSource;
using testing::ReadWholeFile;
using testing::ScratchFolder;

// A 3 x 2 picture with six different opaque pixels, top row first.
using Pixel = std::array<unsigned char, 4>;
// Row times 3 plus column gives the index, so 4 is the middle of the lower row. As the six colours
// all differ, a flipped, turned or shifted result cannot compare equal by chance.
const std::vector<Pixel> kPixels = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                                    {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};

// Write callback for stb, with the target string as its context. It appends because stb may hand
// over one picture in several pieces.
void AppendBytes(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                             static_cast<std::size_t>(size));
}

// Packs kPixels into one RGBA block and has stb write it in the wanted format. A format other than
// the three named leaves the result empty, which the first test asserts against.
std::string Encode(const std::string& format) {
  std::vector<unsigned char> rgba;
  for (const Pixel& p : kPixels) rgba.insert(rgba.end(), p.begin(), p.end());
  std::string bytes;
  // The final 12 is the row stride in bytes: 3 pixels of 4 bytes.
  if (format == "png") stbi_write_png_to_func(AppendBytes, &bytes, 3, 2, 4, rgba.data(), 12);
  if (format == "bmp") stbi_write_bmp_to_func(AppendBytes, &bytes, 3, 2, 4, rgba.data());
  if (format == "jpg") stbi_write_jpg_to_func(AppendBytes, &bytes, 3, 2, 4, rgba.data(), 95);
  return bytes;
}

// Keeps zero sizes and no pixels when the bytes cannot be decoded, so a comparison fails instead
// of reading bad memory.
struct Decoded {
  int columns = 0;
  int rows = 0;
  std::vector<Pixel> pixels;  // top row first
};

Decoded Decode(const std::string& bytes) {
  Decoded out;
  int components = 0;
  // The pixels belong to stb and must go back through stbi_image_free, which the pointer does on
  // each way out. The 4 asks for RGBA whatever the file holds, so the alpha can be checked too.
  std::unique_ptr<stbi_uc, void (*)(void*)> data(
      stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                            static_cast<int>(bytes.size()), &out.columns, &out.rows, &components,
                            4),
      stbi_image_free);
  if (!data) return out;
  for (int i = 0; i < out.columns * out.rows; ++i) {
    // Pixel i takes bytes 4 * i to 4 * i + 3; pixel 4, for example, is bytes 16 to 19.
    out.pixels.push_back(
        {data.get()[4 * i], data.get()[4 * i + 1], data.get()[4 * i + 2], data.get()[4 * i + 3]});
  }
  return out;
}

// Plots one picture of 3 x 2 pixels of 10 mm on a 100 x 100 page and reads the page back.
// With `throughViewport` the picture is in model space, seen 1:1 through a viewport that covers
// x 20 to 100 of the page.
W2dPage PlotPicture(const ScratchFolder& folder, const std::string& file,
                    const geometry::ImageShape& where, std::vector<std::string>* notes = nullptr,
                    bool throughViewport = false) {
  FakePlotSource source;
  // Only the placement comes from the caller; path and pixel counts are set here. The vectors u
  // and v span one pixel each, so a u of 10 mm makes the picture 30 mm wide.
  geometry::ImageShape image = where;
  image.path = (folder / file).string();
  image.pixelsU = 3;
  image.pixelsV = 2;
  if (throughViewport) {
    PlotViewport viewport;
    // Centre 60 with width 80 gives x 20 to 100. The view has the same centre and height as the
    // viewport, so model and page coordinates agree.
    viewport.center = {60, 50};
    viewport.width = 80;
    viewport.height = 100;
    viewport.viewCenter = {60, 50};
    viewport.viewHeight = 100;
    source.viewports = {viewport};
    source.Add(source.model, image, "SIGN");
  } else {
    source.Add(image, "SIGN");
  }
  LayoutSettings settings;
  settings.configName = std::string(kDwfPlotterConfig);
  settings.windowLowerLeft = {0, 0};
  settings.windowUpperRight = {100, 100};
  const auto path = folder / "picture.dwf";
  const PlotResult result = PlotToFile(source, settings, path);
  if (notes) *notes = result.notes;
  const DwfPackage package = ReadDwfPackage(ReadWholeFile(path));
  // The stream is found by its ending, so the test does not depend on the full entry name.
  for (const auto& [name, bytes] : package.entries) {
    if (name.ends_with(".w2d")) return ReadW2d(bytes);
  }
  // ADD_FAILURE and not an ASSERT, because gtest's fatal assertions need a function that returns
  // void.
  ADD_FAILURE() << "no W2D stream";
  return {};
}

// The insertion point is the lower-left corner when u points right and v points up.
geometry::ImageShape At(double x, double y, geometry::Vec3 u, geometry::Vec3 v) {
  geometry::ImageShape image;
  image.insert = {x, y, 0};
  image.u = u;
  image.v = v;
  return image;
}

TEST(DwfPicture, UprightPngAndJpegGoInAsFiledOthersAsPngOfTheirPixels) {
  ScratchFolder folder;
  for (const char* format : {"png", "jpg", "bmp"}) {
    SCOPED_TRACE(format);
    const std::string bytes = Encode(format);
    ASSERT_FALSE(bytes.empty());
    { std::ofstream(folder / (std::string("sign.") + format), std::ios::binary) << bytes; }
    // The block above closes the file before the plot opens it, so all its bytes are on disk.
    const W2dPage page =
        PlotPicture(folder, std::string("sign.") + format, At(20, 30, {10, 0, 0}, {0, 10, 0}));
    ASSERT_EQ(page.images.size(), 1u);
    const W2dImage& image = page.images[0];
    // Stream coordinates are thousandths of a millimetre: x 20 becomes 20000, and the right edge
    // is 20 + 3 * 10 = 50, so 50000.
    EXPECT_EQ(image.lowerLeft, (W2dPoint{20000, 30000}));
    EXPECT_EQ(image.upperRight, (W2dPoint{50000, 50000}));
    EXPECT_EQ(image.columns, 3);
    EXPECT_EQ(image.rows, 2);
    EXPECT_EQ(page.layers.at(image.layer), "SIGN");
    if (std::string(format) == "jpg") {
      EXPECT_EQ(image.format, "JPEG");
      // The JPEG must be passed on byte for byte. Its pixels are not compared, since the
      // compression is lossy.
      EXPECT_EQ(image.data, bytes);
      continue;
    }
    EXPECT_EQ(image.format, "PNG");
    if (std::string(format) == "png") {
      // Only the PNG can match its source bytes; the BMP is re-encoded, so the pixels below
      // decide.
      EXPECT_EQ(image.data, bytes);
    }
    const Decoded decoded = Decode(image.data);
    EXPECT_EQ(decoded.columns, 3);
    EXPECT_EQ(decoded.rows, 2);
    EXPECT_EQ(decoded.pixels, kPixels);
  }
}

TEST(DwfPicture, TurnedMirroredAndCutPicturesAreResampledOntoThePageOrTheirViewport) {
  ScratchFolder folder;
  { std::ofstream(folder / "sign.png", std::ios::binary) << Encode("png"); }
  const Pixel none{0, 0, 0, 0};
  const auto& p = kPixels;  // 0 1 2 on top, 3 4 5 below
  // An empty pixel list marks the case that is checked by a few alpha values only. The viewport
  // flag comes last, so cases that plot straight onto the page can leave it out.
  const struct {
    const char* name;
    geometry::ImageShape where;
    W2dPoint lowerLeft, upperRight;
    int columns, rows;
    std::vector<Pixel> pixels;
    bool throughViewport = false;
  } cases[] = {
      // A quarter turn counterclockwise: the top row becomes the left column, read upwards.
      {"quarter turn",
       At(50, 20, {0, 10, 0}, {-10, 0, 0}),
       {30000, 20000},
       {50000, 50000},
       2,
       3,
       {p[2], p[5], p[1], p[4], p[0], p[3]}},
      {"mirrored",
       At(50, 20, {-10, 0, 0}, {0, 10, 0}),
       {20000, 20000},
       {50000, 40000},
       3,
       2,
       {p[2], p[1], p[0], p[5], p[4], p[3]}},
      // The page cuts off the left column (x from -10 to 0).
      {"cut by the page",
       At(-10, 20, {10, 0, 0}, {0, 10, 0}),
       {0, 20000},
       {20000, 40000},
       2,
       2,
       {p[1], p[2], p[4], p[5]}},
      // The viewport's left edge at x 20 cuts off the left column (x from 10 to 20).
      {"cut by a viewport",
       At(10, 20, {10, 0, 0}, {0, 10, 0}),
       {20000, 20000},
       {40000, 40000},
       2,
       2,
       {p[1], p[2], p[4], p[5]},
       true},
      // An eighth of a turn: a diamond on a grid of whole 10 mm cells over its box,
      // transparent in the corners.
      {"eighth turn",
       At(50, 20, {7.0710678, 7.0710678, 0}, {-7.0710678, 7.0710678, 0}),
       {35858, 20000},
       {75858, 60000},
       4,
       4,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // In the quarter turn u points up and v to the left, so the box runs from 50 - 2 * 10 = 30 to
    // 50 in x and from 20 to 20 + 3 * 10 = 50 in y. Columns and rows swap to 2 by 3.
    const W2dPage page = PlotPicture(folder, "sign.png", c.where, nullptr, c.throughViewport);
    ASSERT_EQ(page.images.size(), 1u);
    const W2dImage& image = page.images[0];
    EXPECT_EQ(image.format, "PNG");
    // The slack of 2 units is 0.002 mm and absorbs rounding. The eighth turn starts at 50 - 2 *
    // 7.0710678 = 35.858 mm, and its box of 35.36 mm is widened to four whole cells, ending at
    // 75.858.
    EXPECT_NEAR(image.lowerLeft.x, c.lowerLeft.x, 2);
    EXPECT_NEAR(image.lowerLeft.y, c.lowerLeft.y, 2);
    EXPECT_NEAR(image.upperRight.x, c.upperRight.x, 2);
    EXPECT_NEAR(image.upperRight.y, c.upperRight.y, 2);
    const Decoded decoded = Decode(image.data);
    EXPECT_EQ(decoded.columns, c.columns);
    EXPECT_EQ(decoded.rows, c.rows);
    if (!c.pixels.empty()) {
      EXPECT_EQ(decoded.pixels, c.pixels);
    } else {
      // The size must hold before the fixed indices below are used.
      ASSERT_EQ(decoded.pixels.size(), 16u);
      EXPECT_EQ(decoded.pixels.front(), none);  // the box's top-left corner is outside
      // On the 4 x 4 grid index 5 is row 1, column 1, and 9 is the cell below it. Element 3 is the
      // alpha, 255 for opaque.
      EXPECT_EQ(decoded.pixels[5][3], 255);     // its middle is picture
      EXPECT_EQ(decoded.pixels[9][3], 255);
    }
  }
}

TEST(DwfPicture, APictureThatCannotBeReadIsItsOutlineAndANote) {
  ScratchFolder folder;
  { std::ofstream(folder / "bad.png", std::ios::binary) << "not a picture"; }
  // The first file does not exist and the second exists but does not decode; both must end the
  // same way.
  for (const char* file : {"missing.png", "bad.png"}) {
    SCOPED_TRACE(file);
    std::vector<std::string> notes;
    const W2dPage page = PlotPicture(folder, file, At(20, 30, {10, 0, 0}, {0, 10, 0}), &notes);
    EXPECT_TRUE(page.images.empty());
    ASSERT_EQ(page.polylines.size(), 1u);
    // Four corners and the point that closes the outline.
    EXPECT_EQ(page.polylines[0].points.size(), 5u);
    // Exactly one note, which must name the file so that the user can find it.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_THAT(notes[0], ::testing::HasSubstr(file));
    EXPECT_THAT(notes[0], ::testing::HasSubstr("outline"));
  }
}

}  // namespace
}  // namespace korvelin::engine::plot
