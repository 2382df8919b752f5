/*
 * Plots small drawings with PlotToFile and checks the files that come out, and drives W2dWriter
 * and ReadW2d directly for single rules of the stream. A DWF is checked by unpacking it with
 * ReadDwfPackage, parsing its .w2d entry with ReadW2d and comparing the page's contents. Stream
 * coordinates are whole thousandths of a paper millimetre, counted from the plot window's corner,
 * and angles are parts of 65536 to the turn. PlotFrame does the plotting and unpacking for several
 * tests, which must stop if it fails. The failure tests also check that nothing new is left on
 * disk.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "../fonts/shape_font_writer.h"
#include "engine/fonts/outline_face.h"
#include "engine/fonts/shape_font.h"
#include "engine/geometry/text_metrics.h"
#include "engine/plot/dwf_backend.h"
#include "engine/plot/dwf_metadata.h"
#include "engine/plot/plot_error.h"
#include "engine/plot/plot_frontend.h"
#include "engine/plot/w2d_reader.h"
#include "engine/plot/w2d_writer.h"
#include "frame_fixture.h"
#include "plot_test_files.h"

namespace korvelin::engine::plot {
namespace {

using testing::FakePlotSource;
using testing::FrameSettings;
using testing::FrameSource;
using testing::FrameTexts;
using ::testing::HasSubstr;
using testing::ReadWholeFile;
using testing::ScratchFolder;

// Used with regex_match, so the whole attribute has to fit: braces around the id or lower-case
// digits fail.
const std::regex kUuid("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");

// One plotted file at each stage of unpacking. It is filled through a reference, since the parsed
// XML documents cannot be copied and the asserts in PlotFrame need a function returning void.
struct PlottedFrame {
  std::string file;
  DwfPackage package;
  pugi::xml_document manifest;
  pugi::xml_document descriptor;
  std::string graphicsHref;
  std::string stream;
};

// The W2D page of the package plotted to `path`.
W2dPage PackagePage(const std::filesystem::path& path) {
  // A package without a .w2d entry yields an empty page, so callers notice it only through their
  // own checks on the contents. With several such entries the last one read would win.
  W2dPage page;
  for (const auto& [name, bytes] : ReadDwfPackage(ReadWholeFile(path)).entries) {
    if (name.ends_with(".w2d")) page = ReadW2d(bytes);
  }
  return page;
}

// Plots the frame fixture to DWF and unpacks it; every step asserts.
void PlotFrame(const ScratchFolder& folder, PlottedFrame& out) {
  const auto path = folder / "a.dwg_1221153530353.dwf";
  const PlotResult result = PlotToFile(FrameSource(), FrameSettings(), path);
  // A failed ASSERT leaves only this function, not the test that called it. Callers therefore wrap
  // the call in ASSERT_NO_FATAL_FAILURE, or they would go on with a half-filled frame.
  ASSERT_TRUE(result.written) << result.reason;
  out.file = ReadWholeFile(path);
  out.package = ReadDwfPackage(out.file);
  // Presence is asserted before the entry is read because operator[] would add an empty entry for
  // a missing name and hide the real fault.
  ASSERT_TRUE(out.package.entries.count("manifest.xml"));
  ASSERT_TRUE(out.manifest.load_string(out.package.entries["manifest.xml"].c_str()));
  const pugi::xml_node toc = out.manifest.child("dwf:Manifest")
                                 .child("dwf:Sections")
                                 .child("dwf:Section")
                                 .child("dwf:Toc");
  // Both resources are found by their role in the manifest, so the tests do not depend on the
  // names the entries get inside the package.
  const std::string descriptorHref =
      toc.find_child_by_attribute("dwf:Resource", "role", "descriptor").attribute("href").value();
  out.graphicsHref = toc.find_child_by_attribute("dwf:Resource", "role", "2d streaming graphics")
                         .attribute("href")
                         .value();
  ASSERT_TRUE(out.package.entries.count(descriptorHref)) << descriptorHref;
  ASSERT_TRUE(out.package.entries.count(out.graphicsHref)) << out.graphicsHref;
  ASSERT_TRUE(out.descriptor.load_string(out.package.entries[descriptorHref].c_str()));
  out.stream = out.package.entries[out.graphicsHref];
}

TEST(DwfPlot, ContainerIsTheHeaderThenAZipWithOffsetsFromTheFileStart) {
  ScratchFolder folder;
  PlottedFrame frame;
  ASSERT_NO_FATAL_FAILURE(PlotFrame(folder, frame));
  // The header is 12 characters long and the zip's first local header signature follows at once,
  // which makes 16 bytes.
  EXPECT_EQ(frame.file.substr(0, 16), std::string("(DWF V06.00)PK\x03\x04", 16));
  // Counting from the start of the file puts the first local header at 12. Offsets counted from
  // the start of the zip part would give 0.
  EXPECT_EQ(frame.package.firstLocalHeader, 12u);
  EXPECT_EQ(frame.package.order.front(), "manifest.xml");
  // The three entries are the manifest, the page descriptor and the graphics stream.
  EXPECT_EQ(frame.package.order.size(), 3u);
  // Nothing but the plot file is left in the folder (no temporary file).
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    ++files;
  }
  EXPECT_EQ(files, 1);
  // An independent reader agrees, without warnings about offsets.
  if (std::system("command -v unzip > /dev/null 2>&1") == 0) {
    // Standard error is joined to the output because warnings may be printed there, and the pipe
    // carries standard output only. This part runs only where unzip is installed.
    const std::string command =
        "unzip -tq '" + (folder / "a.dwg_1221153530353.dwf").string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    // pclose returns a wait status, not the exit code, so WEXITSTATUS has to unpack it below.
    const int status = pclose(pipe);
    EXPECT_THAT(output, HasSubstr("No errors detected"));
    EXPECT_THAT(output, ::testing::Not(HasSubstr("warning")));
    EXPECT_THAT(output, ::testing::Not(HasSubstr("extra bytes")));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

TEST(DwfPlot, ManifestAndDescriptorDescribeOnePageAtOneToOne) {
  ScratchFolder folder;
  PlottedFrame frame;
  ASSERT_NO_FATAL_FAILURE(PlotFrame(folder, frame));

  const pugi::xml_node manifest = frame.manifest.document_element();
  EXPECT_STREQ(manifest.name(), "dwf:Manifest");
  EXPECT_STREQ(manifest.attribute("xmlns:dwf").value(), "DWF-Manifest:6.0");
  EXPECT_STREQ(manifest.attribute("version").value(), "6.0");
  EXPECT_TRUE(std::regex_match(manifest.attribute("objectId").value(), kUuid));
  EXPECT_STREQ(manifest.first_child().name(), "dwf:Interfaces");
  EXPECT_STREQ(manifest.last_child().name(), "dwf:Sections");
  const pugi::xml_node interface = manifest.child("dwf:Interfaces").child("dwf:Interface");
  EXPECT_STREQ(interface.attribute("name").value(), "ePlot");
  // The interface's id is compared in full, whereas the ids of the manifest and the graphic
  // resource are checked only for their form.
  EXPECT_STREQ(interface.attribute("objectId").value(), "715941D4-1AC2-4545-8185-BC40E053B551");
  const pugi::xml_node section = manifest.child("dwf:Sections").child("dwf:Section");
  EXPECT_STREQ(section.attribute("type").value(), "com.autodesk.dwf.ePlot");
  EXPECT_FALSE(std::string(section.attribute("name").value()).empty());
  EXPECT_STREQ(section.child("dwf:Source").attribute("href").value(), "a.dwg");
  const pugi::xml_node graphics = section.child("dwf:Toc").find_child_by_attribute(
      "dwf:Resource", "role", "2d streaming graphics");
  EXPECT_STREQ(graphics.attribute("mime").value(), "application/x-w2d");

  const pugi::xml_node page = frame.descriptor.document_element();
  EXPECT_STREQ(page.name(), "ePlot:Page");
  EXPECT_STREQ(page.attribute("xmlns:ePlot").value(), "DWF-ePlot:1.2");
  EXPECT_STREQ(page.attribute("version").value(), "1.2");
  EXPECT_FALSE(std::string(page.attribute("name").value()).empty());
  const pugi::xml_node paper = page.child("ePlot:Paper");
  EXPECT_STREQ(paper.attribute("units").value(), "mm");
  EXPECT_STREQ(paper.attribute("width").value(), "420");
  EXPECT_STREQ(paper.attribute("height").value(), "297");
  EXPECT_STREQ(paper.attribute("color").value(), "255 255 255");
  EXPECT_STREQ(paper.attribute("clip").value(), "0 0 420 297");
  const pugi::xml_node resource = page.child("ePlot:Resources").child("ePlot:GraphicResource");
  EXPECT_STREQ(resource.attribute("role").value(), "2d streaming graphics");
  EXPECT_STREQ(resource.attribute("mime").value(), "application/x-w2d");
  // The descriptor must point at the same entry as the manifest does. One side is a std::string,
  // so this compares the text and not the pointers.
  EXPECT_EQ(resource.attribute("href").value(), frame.graphicsHref);
  EXPECT_TRUE(std::regex_match(resource.attribute("objectId").value(), kUuid));
  // The factor 0.001 takes stream units to paper millimetres: the border's far corner at x 410000
  // lands at 410 on the 420 wide sheet.
  EXPECT_STREQ(resource.attribute("transform").value(), "0.001 0 0 0 0 0.001 0 0 0 0 1 0 0 0 0 1");
}

TEST(DwfMetadata, PropertiesGoInAtPlotTimeAndARewriteRetitlesAndAddsTheRestInPlace) {
  ScratchFolder folder;
  const auto path = folder / "a.dwf";
  LayoutSettings settings = FrameSettings();
  settings.title = "A3_FRAME";
  // No category is given here; both properties are expected back under "Plot".
  settings.properties = {{kPropertySourceDrawing, "a.dwg"}, {kPropertyFrame, "A3_FRAME"}};
  ASSERT_TRUE(PlotToFile(FrameSource(), settings, path).written);
  const DwfMetadata plotted = ReadDwfMetadata(path);
  EXPECT_EQ(plotted.title, "A3_FRAME");
  EXPECT_EQ(plotted.properties, (std::vector<PageProperty>{{"Source drawing", "a.dwg", "Plot"},
                                                           {"Frame", "A3_FRAME", "Plot"}}));
  const DwfPackage before = ReadDwfPackage(ReadWholeFile(path));

  // A property of the same name and category is replaced, others are added after.
  RewriteDwfMetadata(path, "A3_FRAME - KV-1",
                     {{"Frame", "A3 frame", "Plot"}, {"DrawingNo", "KV-1", "Title bar"}});
  const DwfMetadata rewritten = ReadDwfMetadata(path);
  EXPECT_EQ(rewritten.title, "A3_FRAME - KV-1");
  EXPECT_EQ(rewritten.properties, (std::vector<PageProperty>{{"Source drawing", "a.dwg", "Plot"},
                                                             {"Frame", "A3 frame", "Plot"},
                                                             {"DrawingNo", "KV-1", "Title bar"}}));
  const DwfPackage after = ReadDwfPackage(ReadWholeFile(path));
  // The rewrite may not reorder the entries. The check further down relies on this when it takes
  // the last entry as the descriptor.
  EXPECT_EQ(after.order, before.order);
  for (const auto& [name, bytes] : before.entries) {
    if (name.ends_with(".w2d")) {
      EXPECT_EQ(after.entries.at(name), bytes);  // the graphics are untouched
    }
  }
  pugi::xml_document descriptor;
  const std::string& descriptorXml = after.entries.at(after.order.back());
  ASSERT_TRUE(descriptor.load_string(descriptorXml.c_str()));
  EXPECT_STREQ(descriptor.child("ePlot:Page").attribute("name").value(), "A3_FRAME - KV-1");
  // Searching backwards from position 0 can match only at the very start, so this tests that the
  // XML declaration is the first thing in the entry.
  EXPECT_EQ(descriptorXml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);

  // What is not such a package fails naming the file and stays as it was.
  const auto other = folder / "b.dwf";
  // The header is valid here and the rest is not, so recognising a package by its first 12 bytes
  // alone would not be enough.
  WriteFileAtomically(other, "(DWF V06.00)not a zip");
  try {
    RewriteDwfMetadata(other, "x", {});
    // ADD_FAILURE does not leave the test, so the check below that the file kept its contents
    // still runs.
    ADD_FAILURE() << "no PlotError";
  } catch (const PlotError& error) {
    EXPECT_THAT(error.what(), HasSubstr("b.dwf: is not a DWF package"));
  }
  EXPECT_EQ(ReadWholeFile(other), "(DWF V06.00)not a zip");
}

TEST(DwfPlot, StreamParsesWholeAndHoldsEveryText) {
  ScratchFolder folder;
  PlottedFrame frame;
  ASSERT_NO_FATAL_FAILURE(PlotFrame(folder, frame));
  // Plain ASCII throughout: text beyond ASCII goes in the hex form.
  for (std::size_t i = 0; i < frame.stream.size(); ++i) {
    const auto byte = static_cast<unsigned char>(frame.stream[i]);
    // A line feed is the only control character let through; a tab or a carriage return fails as
    // well.
    ASSERT_TRUE(byte == '\n' || (byte >= 0x20 && byte <= 0x7E)) << "byte offset " << i;
  }
  // Each character is four hex digits of UTF-16: 004D is M, 0061 is a, 00DF is ß. The closing
  // quote is left out of the pattern, so the text may go on after these three.
  EXPECT_THAT(frame.stream, HasSubstr("\"004D006100DF"));  // "Maß"
  // With the C++ escapes removed the stream holds 'it\'s C:\\dwg\\a.dwg': the apostrophe and each
  // backslash get a backslash in front.
  EXPECT_THAT(frame.stream, HasSubstr("'it\\'s C:\\\\dwg\\\\a.dwg'"));

  W2dPage page;
  ASSERT_NO_THROW(page = ReadW2d(frame.stream));
  EXPECT_EQ(page.geometryBeforeColour, 0);
  std::vector<std::string> texts;
  for (const W2dText& text : page.texts) texts.push_back(text.text);
  // The order of the texts is free but their number is not, so a text written twice or left out
  // fails.
  EXPECT_THAT(texts, ::testing::UnorderedElementsAreArray(FrameTexts()));

  // The border: 10 mm inside the page, white plotted black, lineweights off: the thinnest.
  const W2dPolyline& border = page.polylines.front();
  EXPECT_EQ(border.colour, (Rgb{0, 0, 0}));
  EXPECT_EQ(border.lineWeight, 0);
  EXPECT_FALSE(border.filled);
  EXPECT_EQ(border.points.front(), (W2dPoint{10000, 10000}));
  // The corner opposite the first one: 420 - 10 = 410 mm and 297 - 10 = 287 mm, in thousandths.
  EXPECT_EQ(border.points[2], (W2dPoint{410000, 287000}));
  // The hatch with a hole is one filled contour set.
  ASSERT_EQ(page.contours.size(), 1u);
  EXPECT_EQ(page.contours[0].rings.size(), 2u);
  EXPECT_TRUE(page.contours[0].filled);
  EXPECT_EQ(page.contours[0].colour, (Rgb{255, 0, 0}));
  // The text inside the turned block reference is turned a quarter.
  const auto tag = std::find_if(page.texts.begin(), page.texts.end(),
                                [](const W2dText& t) { return t.text == "PART-42"; });
  ASSERT_NE(tag, page.texts.end());
  // A full turn is 65536, so 90 degrees is 16384.
  EXPECT_EQ(tag->font.rotation, 16384);
  EXPECT_EQ(tag->position, (W2dPoint{300000, 150000}));
  EXPECT_EQ(tag->colour, (Rgb{255, 0, 255}));
  // Font heights are em heights: capitals of a 4 mm text stand 4 mm tall.
  EXPECT_EQ(tag->font.height, 5587);
}

TEST(DwfPlot, LineweightsPlotInLogicalUnitsWhenShown) {
  ScratchFolder folder;
  auto settings = FrameSettings();
  settings.lineweightDisplay = true;
  const auto path = folder / "lw.dwf";
  ASSERT_TRUE(PlotToFile(FrameSource(), settings, path).written);
  const DwfPackage package = ReadDwfPackage(ReadWholeFile(path));
  for (const auto& [name, bytes] : package.entries) {
    if (name.ends_with(".w2d")) {
      // 700 units are 0.7 mm on paper. The same border has weight 0 in the test above, where
      // lineweights are not shown.
      EXPECT_EQ(ReadW2d(bytes).polylines.front().lineWeight, 700);
    }
  }
}

TEST(DwfPlot, UnknownPlotterConfigurationWritesNothing) {
  ScratchFolder folder;
  // The names must match exactly: a missing extension, other letter case and an empty name are
  // refused just like an unknown plotter. Such a refusal comes back as a result with a reason, not
  // as a PlotError.
  for (const char* config : {"DWF6 ePlot", "dwf6 eplot.pc3", "", "Plotter X.pc3"}) {
    const auto path = folder / "x.dwf";
    const PlotResult result = PlotToFile(FrameSource(), FrameSettings(config), path);
    EXPECT_FALSE(result.written) << config;
    // The name is quoted in the reason, so even the empty one shows, as a pair of quotes.
    EXPECT_THAT(result.reason, HasSubstr("\"" + std::string(config) + "\""));
    EXPECT_FALSE(std::filesystem::exists(path)) << config;
  }
}

TEST(DwfPlot, FolderThatCannotBeWrittenFailsNamingTheFile) {
  ScratchFolder folder;
  // The parent folder does not exist. Unlike an unknown configuration, this is reported by
  // throwing.
  const auto path = folder / "missing" / "a.dwf";
  try {
    PlotToFile(FrameSource(), FrameSettings(), path);
    FAIL() << "no PlotError";
  } catch (const PlotError& error) {
    EXPECT_THAT(error.what(), HasSubstr(path.string()));
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(DwfPlot, FailedPlotLeavesAnEarlierFileUntouched) {
  ScratchFolder folder;
  const auto path = folder / "a.dwf";
  { std::ofstream(path) << "earlier"; }
  auto settings = FrameSettings();
  settings.windowUpperRight = {3e6, 0};  // wider than the W2D coordinates reach
  EXPECT_THROW(PlotToFile(FrameSource(), settings, path), PlotError);
  EXPECT_EQ(ReadWholeFile(path), "earlier");
  // Exactly one entry may remain, the earlier file. A leftover temporary file would make it two.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(W2dWriter, WritesARunMirroredBothWaysHalfATurnOn) {
  W2dWriter writer(100, 100);
  TextRun run;
  run.text = "X";
  run.position = {50, 50};
  run.rotation = 30;
  // Mirroring along both axes equals a half turn, so the run can be written as a plain rotation:
  // 30 + 180 = 210 degrees, and 210 / 360 x 65536 = 38229.3, rounded to 38229.
  run.backward = true;
  run.upsideDown = true;
  ASSERT_TRUE(writer.Text(run));
  const W2dPage page = ReadW2d(writer.Finish());
  ASSERT_EQ(page.texts.size(), 1u);
  EXPECT_EQ(page.texts[0].font.rotation, 38229);  // 210 degrees
  EXPECT_EQ(page.texts[0].position, (W2dPoint{50000, 50000}));
}

TEST(W2dWriter, QuotesStringsAsTheStreamWantsThem) {
  // One character outside printable ASCII puts the whole string into hex, the plain letters too:
  // the B in "ÄB€" becomes 0042. A tab has the same effect. The clef U+1D11E lies beyond 16 bits
  // and takes the surrogate pair D834 DD1E, and a byte that is not valid UTF-8 becomes the
  // replacement character FFFD.
  const struct {
    const char* utf8;
    const char* quoted;
  } cases[] = {
      {"ABC 12", "'ABC 12'"},
      {"it's", "'it\\'s'"},
      {"a\\b", "'a\\\\b'"},
      {"ÄB€", "\"00C4004220AC\""},
      {"tab\there", "\"00740061006200090068006500720065\""},
      {"𝄞", "\"D834DD1E\""},
      {"\xFF", "\"FFFD\""},
  };
  for (const auto& c : cases) EXPECT_EQ(W2dWriter::QuoteString(c.utf8), c.quoted) << c.utf8;
}

TEST(W2dWriter, RejectsPagesBeyondTheLogicalRange) {
  EXPECT_THROW(W2dWriter(3e6, 10), PlotError);
  EXPECT_THROW(W2dWriter(10, 0), PlotError);
  // The largest side accepted here, 2,000,000 mm, is 2,000,000,000 units and still fits a signed
  // 32-bit integer; the 3,000,000 mm above would not. A side of 0 is refused as well.
  EXPECT_NO_THROW(W2dWriter(2'000'000, 10));
}

TEST(ReadW2d, FailsOnWhatTheWriterNeverWrites) {
  // The offset is that of the first byte the reader cannot accept. The header line takes 13 bytes
  // with its line feed, so a bad second line starts at 13. In the negative coordinate case "P 2
  // 0,0 " takes eight more, which puts the minus sign at 21. For a missing end it is the stream's
  // length, 31.
  const struct {
    const char* name;
    const char* stream;
    std::size_t offset;
  } cases[] = {
      {"unknown letter", "(W2D V06.00)\nQ 1\n(EndOfDWF)", 13},
      {"unknown parenthesised", "(W2D V06.00)\n(Foo 1)\n(EndOfDWF)", 13},
      {"no end", "(W2D V06.00)\n(Color 0,0,0,255)\n", 31},
      {"not a W2D stream", "(DWF V06.00)", 0},
      {"raw UTF-8 text", "(W2D V06.00)\n(Text 1,1 'Ma\xC3\x9F')\n(EndOfDWF)", 26},
      {"negative coordinate", "(W2D V06.00)\nP 2 0,0 -5,3\n(EndOfDWF)", 21},
      {"more points than the stream holds", "(W2D V06.00)\nP 999 0,0 5,3\n(EndOfDWF)", 15},
      {"colour out of range", "(W2D V06.00)\n(Color 0,256,0,255)\n(EndOfDWF)", 22},
      {"something after the end", "(W2D V06.00)\n(EndOfDWF)\nP 2 0,0 1,1", 24},
      {"flat viewport", "(W2D V06.00)\n(Viewport 'p' 1 4 0,0 1,0 1,1 0,1)\n(EndOfDWF)", 27},
  };
  for (const auto& c : cases) {
    try {
      ReadW2d(c.stream);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const PlotError& error) {
      // The colon after the number keeps an expected 13 from matching a longer number such as 130.
      EXPECT_THAT(error.what(), HasSubstr("byte offset " + std::to_string(c.offset) + ":"))
          << c.name;
    }
  }
}

TEST(DwfPlot, StreamCarriesLayersUnitsTrueCurvesAndDots) {
  ScratchFolder folder;
  FakePlotSource source = FrameSource();
  geometry::PointShape point;
  // With the window's corner at (1000, 2000) the point falls at (50, 100) mm on paper, which is
  // the dot's centre (50000, 100000) checked below.
  point.position = {1050, 2100, 0};
  source.Add(point, "MARKS");
  // The codes are those of a drawing's insertion units: 4 is millimetres, 1 inches, 0 none, which
  // is treated like millimetres. A drawing unit plots as 1 mm or 1000 stream units, so where it is
  // an inch, one millimetre of the drawing is 1000 / 25.4 = 39.37 stream units.
  for (const auto& [units, scale] : {std::pair{4, 1000.0}, {1, 1000.0 / 25.4}, {0, 1000.0}}) {
    SCOPED_TRACE(units);
    auto settings = FrameSettings();
    settings.insertionUnits = units;
    const auto path = folder / "units.dwf";
    ASSERT_TRUE(PlotToFile(source, settings, path).written);
    const W2dPage page = PackagePage(path);
    // Logical units to millimetres of the drawing, the window's corner at logical 0,0.
    ASSERT_EQ(page.units.size(), 1u);
    EXPECT_EQ(page.units[0].label, "mm");
    // The last row moves the window's corner to the origin: 1000 x 1000 - 1e6 = 0 and 2000 x 1000
    // - 2e6 = 0. The shift is in stream units, so it is the same for all three unit codes.
    const std::vector<double> matrix = {scale, 0, 0, 0, 0,    scale, 0, 0,
                                        0,     0, 1, 0, -1e6, -2e6,  0, 1};
    ASSERT_EQ(page.units[0].matrix.size(), 16u);
    for (std::size_t k = 0; k < 16; ++k) EXPECT_NEAR(page.units[0].matrix[k], matrix[k], 1e-9);

    // One named W2D layer per drawing layer drawn; the text in the block on layer 0 is on the
    // reference's layer.
    std::set<std::string> names;
    for (const auto& [number, name] : page.layers) names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{"BORDER", "TITLE", "0", "MARKS"}));
    // Texts refer to layers by number. A number the page never declared makes at() throw, which
    // fails the test.
    for (const W2dText& text : page.texts) EXPECT_EQ(page.layers.at(text.layer), "TITLE");
    EXPECT_EQ(page.layers.at(page.polylines.front().layer), "BORDER");

    // The circle is a circle; the point a filled dot.
    ASSERT_EQ(page.curves.size(), 2u);
    const W2dCurve& circle = page.curves[0];
    EXPECT_EQ(circle.center, (W2dPoint{100000, 150000}));
    EXPECT_EQ(circle.major, 20000);
    EXPECT_EQ(circle.minor, 20000);
    // Equal start and end angles stand for the whole curve, not for an empty one.
    EXPECT_EQ(circle.start, circle.end);  // whole
    EXPECT_FALSE(circle.filled);
    EXPECT_EQ(circle.colour, (Rgb{0, 255, 0}));
    const W2dCurve& dot = page.curves[1];
    EXPECT_EQ(dot.center, (W2dPoint{50000, 100000}));
    EXPECT_TRUE(dot.filled);
    // The dot's radius is at least 0.1 mm, so it does not shrink to nothing on paper.
    EXPECT_GE(dot.major, 100);
    EXPECT_EQ(page.layers.at(dot.layer), "MARKS");
  }
}

TEST(Plot, SizesEachTextByTheCapHeightOfTheFaceItWasMeasuredWith) {
  const auto sans =
      fonts::OpenOutlineFace("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf");
  EXPECT_NEAR(sans->CapHeightPerEm(), 1409.0 / 2048.0, 1e-9);  // its OS/2 cap height
  FakePlotSource source;
  geometry::TextShape measured;
  measured.text = "Bearing housing";
  measured.insert = {1100, 2100, 0};
  measured.height = 3.5;
  // The shape holds only a plain pointer to the face, so `sans` must stay alive until both plots
  // are done.
  measured.font = sans.get();
  source.Add(measured, "TITLE");
  geometry::TextShape unknown = measured;  // no face: the typical sans-serif ratio
  unknown.text = "unknown face";
  unknown.insert.y = 2150;
  unknown.font = nullptr;
  source.Add(unknown, "TITLE");
  ScratchFolder folder;

  const auto dwfPath = folder / "faces.dwf";
  ASSERT_TRUE(PlotToFile(source, FrameSettings(), dwfPath).written);
  const W2dPage page = PackagePage(dwfPath);
  std::map<std::string, W2dFont> fonts;
  for (const W2dText& text : page.texts) fonts[text.text] = text.font;
  // The map is keyed by the text. Checking its size first ensures that the lookups below do not
  // quietly create empty entries.
  ASSERT_EQ(fonts.size(), 2u);
  EXPECT_EQ(fonts["Bearing housing"].name, "Liberation Sans");
  EXPECT_EQ(fonts["Bearing housing"].height, 5087);  // 3.5 mm / 0.688
  EXPECT_EQ(fonts["unknown face"].height, 4888);     // 3.5 mm / 0.716

  const auto svgPath = folder / "faces.svg";
  ASSERT_TRUE(PlotToFile(source, FrameSettings("None"), svgPath).written);
  pugi::xml_document svg;
  ASSERT_TRUE(svg.load_file(svgPath.c_str()));
  std::map<std::string, double> sizes;
  for (const pugi::xpath_node& text : svg.select_nodes("//text")) {
    sizes[text.node().text().get()] = text.node().attribute("font-size").as_double();
  }
  ASSERT_EQ(sizes.size(), 2u);
  // The SVG size is a decimal number of millimetres and is compared with the unrounded quotient;
  // the DWF heights above are rounded to whole units.
  EXPECT_NEAR(sizes["Bearing housing"], 3.5 / sans->CapHeightPerEm(), 1e-3);
  EXPECT_NEAR(sizes["unknown face"], 3.5 / kCapHeightRatio, 1e-3);
}

// Whether (x, y) lies inside the parallelogram `corners` (counterclockwise), within `slack`.
bool Inside(const std::vector<geometry::Vec2>& corners, double x, double y, double slack) {
  for (std::size_t k = 0; k < corners.size(); ++k) {
    const geometry::Vec2 a = corners[k];
    const geometry::Vec2 b = corners[(k + 1) % corners.size()];
    // The cross product is the point's distance from the edge's line times the edge's length,
    // positive on the left, which is inside for a counterclockwise outline. Scaling the slack by
    // the length makes it a distance: on an edge from (0, 0) to (10, 0) with slack 0.001, a point
    // at y -0.0005 gives -0.005, above the limit of -0.01, and passes. An empty outline accepts
    // every point, so callers check the corner count first.
    const double cross = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    if (cross < -slack * std::hypot(b.x - a.x, b.y - a.y)) return false;
  }
  return true;
}

TEST(Plot, DrawsShapeFontTextsAsTheirStrokesUnderAnUnpaintedSearchableRun) {
  // Capitals are the box x 1..7, y 0..10 of an above height of 10, advancing 8.
  using fonts::testing::Codes;
  const Codes capital = {2, 8, 1, 0, 1, 0xA4, 0x60, 0xAC, 0x68, 2, 8, 7, 0, 0};
  const auto shx = fonts::ReadShapeFont(
      fonts::testing::ShapesFont({{'A', capital}, {'B', capital}, {'?', capital}}, 10, 3),
      "test.shx");
  const auto sans =
      fonts::OpenOutlineFace("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf");
  FakePlotSource source;
  geometry::TextShape stroked;
  stroked.text = "AB";
  stroked.insert = {1100, 2100, 0};
  stroked.height = 5;
  // Width factor, rotation and slant are all set, so the ink box is a tilted parallelogram.
  // Strokes drawn with one of them left out would not fit it.
  stroked.widthFactor = 0.8;
  stroked.rotation = 30;
  stroked.oblique = 15;
  stroked.font = shx.get();
  source.Add(stroked, "TITLE");
  geometry::TextShape outline = stroked;
  outline.text = "Bearing housing";
  outline.insert.y = 2150;
  outline.font = sans.get();
  source.Add(outline, "TITLE");
  // The measured ink box of the stroked text, in paper mm (the window's corner 1000, 2000 is the
  // page's origin).
  const geometry::TextLine line = geometry::LayoutText(stroked).at(0);
  std::vector<geometry::Vec2> ink = geometry::TextLineCorners(line);
  ASSERT_EQ(ink.size(), 4u);
  for (geometry::Vec2& corner : ink) corner = {corner.x - 1000.0, corner.y - 2000.0};
  ScratchFolder folder;

  // DWF: the strokes are visible polylines; the stroked text's run follows with visibility off.
  const auto dwfPath = folder / "strokes.dwf";
  ASSERT_TRUE(PlotToFile(source, FrameSettings(), dwfPath).written);
  const W2dPage page = PackagePage(dwfPath);
  // Texts come in the order they were added to the source: the stroked one first, the outline one
  // second.
  ASSERT_EQ(page.texts.size(), 2u);
  const W2dText& searchable = page.texts[0];
  EXPECT_EQ(searchable.text, "AB");
  EXPECT_FALSE(searchable.visible);
  EXPECT_EQ(page.layers.at(searchable.layer), "TITLE");
  EXPECT_EQ(page.texts[1].text, "Bearing housing");
  EXPECT_TRUE(page.texts[1].visible);
  // Two closed boxes, one per glyph, on the text's layer in its colour, inside the ink box.
  ASSERT_EQ(page.polylines.size(), 2u);
  for (const W2dPolyline& glyph : page.polylines) {
    EXPECT_TRUE(glyph.visible);
    EXPECT_EQ(glyph.layer, searchable.layer);
    EXPECT_EQ(glyph.colour, searchable.colour);
    // A box has four corners, and the fifth point repeats the first to close it.
    ASSERT_EQ(glyph.points.size(), 5u);
    EXPECT_EQ(glyph.points.front(), glyph.points.back());
    for (const W2dPoint& p : glyph.points) {
      // Dividing by 1000 gives millimetres. The slack of 0.001 mm is one stream unit and covers
      // the rounding of the points to whole units.
      EXPECT_TRUE(Inside(ink, p.x / 1000.0, p.y / 1000.0, 0.001)) << p.x << ", " << p.y;
    }
  }
  // The first glyph's corners lie on the ink box's left edge.
  const W2dPoint corner = page.polylines[0].points[0];
  // Lying inside the box does not prove the position, since strokes drawn too small would pass.
  // This ties the first stroke to the box's first corner.
  EXPECT_NEAR(corner.x / 1000.0, ink[0].x, 0.002);
  EXPECT_NEAR(corner.y / 1000.0, ink[0].y, 0.002);

  // SVG: the same strokes as polylines, and the stroked text's run filled fully transparent over
  // its measured length.
  const auto svgPath = folder / "strokes.svg";
  ASSERT_TRUE(PlotToFile(source, FrameSettings("None"), svgPath).written);
  pugi::xml_document svg;
  ASSERT_TRUE(svg.load_file(svgPath.c_str()));
  const pugi::xml_node ab = svg.select_node("//text[text()='AB']").node();
  ASSERT_TRUE(ab);
  EXPECT_STREQ(ab.attribute("fill-opacity").value(), "0");
  // The attribute holds the length before the width factor is applied, so it takes the factor 0.8
  // to reach the measured advance.
  EXPECT_NEAR(ab.attribute("textLength").as_double() * stroked.widthFactor, line.advance, 1e-9);
  EXPECT_STREQ(ab.parent().child("title").text().get(), "TITLE");
  const pugi::xml_node housing = svg.select_node("//text[text()='Bearing housing']").node();
  ASSERT_TRUE(housing);
  // A missing attribute converts to false: painted text carries no fill-opacity at all.
  EXPECT_FALSE(housing.attribute("fill-opacity"));
  const pugi::xpath_node_set glyphs = svg.select_nodes("//polyline");
  ASSERT_EQ(glyphs.size(), 2u);
  for (const pugi::xpath_node& glyph : glyphs) {
    EXPECT_STREQ(glyph.node().attribute("stroke").value(), ab.attribute("fill").value());
    // Nodes compare by identity, so this requires the strokes to sit in the very same group as the
    // text, the one titled with the layer's name.
    EXPECT_EQ(glyph.node().parent(), ab.parent());
    std::istringstream points(glyph.node().attribute("points").value());
    double x = 0.0, y = 0.0;
    char comma = 0;
    int count = 0;
    // The points read as "x,y x,y": the stream skips the spaces and the char takes the comma. The
    // loop ends at the end of the list or at the first thing that does not parse.
    while (points >> x >> comma >> y) {
      ++count;
      // SVG counts y downwards from the top of the 297 mm page, so it is turned over before the
      // comparison.
      EXPECT_TRUE(Inside(ink, x, 297.0 - y, 0.001)) << x << ", " << y;
    }
    // Without the count, a list that did not parse would skip the checks in the loop and pass.
    EXPECT_EQ(count, 5);
  }
}

TEST(W2dWriter, WritesAnUnpaintedRunWithVisibilityOffAroundItAlone) {
  W2dWriter writer(100, 100);
  TextRun run;
  run.text = "KV-1001-A";
  run.position = {10, 10};
  run.painted = false;
  ASSERT_TRUE(writer.Text(run));
  // The line between the two runs shows that visibility is back on for whatever follows the
  // unpainted text.
  const Vec2 line[2] = {{10, 10}, {20, 10}};
  writer.Polyline(line, Rgb{}, 0.0);
  run.text = "shown";
  run.painted = true;
  ASSERT_TRUE(writer.Text(run));
  const std::string stream = writer.Finish();
  // "v" switches visibility off and "V" on again. They must enclose the text directly, with
  // nothing else between them.
  EXPECT_THAT(stream, HasSubstr("v\n(Text 10000,10000 'KV-1001-A')\nV\n"));
  const W2dPage page = ReadW2d(stream);
  ASSERT_EQ(page.texts.size(), 2u);
  EXPECT_FALSE(page.texts[0].visible);
  EXPECT_TRUE(page.texts[1].visible);
  ASSERT_EQ(page.polylines.size(), 1u);
  EXPECT_TRUE(page.polylines[0].visible);
}

TEST(W2dWriter, WritesArcsAndEllipsesByTheirAnglesAndFlattensWhatRoundsAway) {
  W2dWriter writer(100, 100);
  EllipticArc arc;
  arc.center = {50, 50};
  arc.majorRadius = arc.minorRadius = 10;
  // A circle has no axis of its own to tilt, so the tilt is added to its angles: 90 + 0 gives
  // 16384 and 90 + 90 gives 32768.
  arc.tiltDegrees = 90;
  arc.startDegrees = 0;
  arc.sweepDegrees = 90;  // a circle's angles count from its tilt: 90 to 180 degrees
  writer.Curve(arc, Rgb{}, 0);
  EllipticArc ellipse = arc;
  ellipse.minorRadius = 4;
  // An ellipse keeps its tilt as a separate value: 30 / 360 x 65536 = 5461.3, written as 5461.
  ellipse.tiltDegrees = 30;
  ellipse.sweepDegrees = 360;
  writer.Curve(ellipse, Rgb{}, 0);
  EllipticArc sliver = arc;
  // 0.0001 degrees is about 0.018 of an angle unit. Written as an arc, its equal angles would read
  // back as a full circle, so it must come out as the one polyline counted below.
  sliver.sweepDegrees = 1e-4;  // start and end round to the same angle: not a whole circle
  writer.Curve(sliver, Rgb{}, 0);
  const W2dPage page = ReadW2d(writer.Finish());
  ASSERT_EQ(page.curves.size(), 2u);
  EXPECT_EQ(page.curves[0].start, 16384);
  EXPECT_EQ(page.curves[0].end, 32768);
  EXPECT_EQ(page.curves[1].major, 10000);
  EXPECT_EQ(page.curves[1].minor, 4000);
  EXPECT_EQ(page.curves[1].tilt, 5461);
  EXPECT_EQ(page.curves[1].start, page.curves[1].end);
  ASSERT_EQ(page.polylines.size(), 1u);
}

TEST(PlotOutput, StopsAtTheBoundOnFileSizeAndLeavesNothing) {
  ScratchFolder folder;
  for (const char* name : {"big.dwf", "big.svg"}) {
    SCOPED_TRACE(name);
    const auto path = folder / name;
    // A small drawing whose array reference fills the page with 90,000 lines.
    FakePlotSource source = FrameSource();
    // operator[] creates the block here, and the array added further down refers to it by name.
    source.Add(source.blocks["TICK"].entities,
               geometry::LineShape{{1000, 2000, 0}, {1000.5, 2000.5, 0}}, "0");
    geometry::InsertShape array;
    array.blockName = "TICK";
    // 300 columns 1 mm apart and 300 rows 0.9 mm apart cover about 300 by 270 mm, which stays
    // within the 420 by 297 page, so the lines are not lost to clipping.
    array.columns = 300;
    array.rows = 300;
    array.columnSpacing = 1;
    array.rowSpacing = 0.9;
    source.Add(array, "0");
    auto settings = FrameSettings();
    settings.maxFileBytes = 100000;
    try {
      PlotToFile(source, settings, path);
      ADD_FAILURE() << "no PlotError";
    } catch (const PlotError& error) {
      EXPECT_THAT(error.what(), HasSubstr(path.string()));
      EXPECT_THAT(error.what(), HasSubstr("100000 bytes"));
    }
    // This covers temporary files as well, and it means the second format starts with an empty
    // folder.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
  }
}

// In a child process: plots to `path` under a file size limit and exits 0 when the plot failed
// with nothing left at `path`.
[[noreturn]] void PlotUnderAFileSizeLimit(const std::filesystem::path& path) {
  // By default this signal ends the process. Ignoring it lets the write return an error instead,
  // which PlotToFile can then report.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  // The limit holds for the whole process, and without privileges a lowered hard limit cannot be
  // raised again, so this must not run in the test process itself.
  limit.rlim_cur = limit.rlim_max = 1000;
  setrlimit(RLIMIT_FSIZE, &limit);
  try {
    PlotToFile(FrameSource(), FrameSettings(), path);
  } catch (const PlotError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    // The exit code tells the outcomes apart: 0 for an error with nothing left behind, 2 for an
    // error that left a file, and 1 below for a plot that went through.
    std::exit(std::filesystem::exists(path) ? 2 : 0);
  }
  std::exit(1);
}

TEST(PlotOutput, AFailedWriteNamesTheOperatingSystemsReason) {
  // The folder is created in the parent, so its path is known to both processes. EXPECT_EXIT
  // matches the pattern against what the child prints to standard error; "File too large" is the
  // system's text for the error a write gives at the limit.
  ScratchFolder folder;
  // A file size limit makes write(2) fail as a full disk does, with a reason of its own.
  EXPECT_EXIT(PlotUnderAFileSizeLimit(folder / "full.dwf"), ::testing::ExitedWithCode(0),
              "cannot write plot file .*full\\.dwf: File too large");
}

}  // namespace
}  // namespace korvelin::engine::plot
