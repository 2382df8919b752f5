// Entities are selected and plotted as the drawing shows them: invisible ones not at all.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/drawing/drawing.h"
#include "engine/fonts/font_library.h"
#include "engine/fonts/stroke_font.h"
#include "engine/geometry/extents.h"
#include "engine/geometry/text_metrics.h"
#include "engine/host/drawing_plot_source.h"
#include "engine/plot/backend.h"
#include "engine/plot/plot_frontend.h"
#include "host_fixture.h"

namespace korvelin::engine::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Group code and value lines of a DXF, from pairs.
std::string Dxf(const std::vector<std::pair<int, std::string>>& tags) {
  std::string out;
  for (const auto& [code, value] : tags) out += std::to_string(code) + "\n" + value + "\n";
  return out;
}

class DrawnEntitiesTest : public HostTest {
 protected:
  std::string Write(const std::string& name, const std::string& blocks,
                    const std::string& entities) {
    const std::string dxf = Dxf({{0, "SECTION"},
                                 {2, "HEADER"},
                                 {9, "$ACADVER"},
                                 {1, "AC1009"},
                                 {0, "ENDSEC"},
                                 {0, "SECTION"},
                                 {2, "BLOCKS"}}) +
                            blocks + Dxf({{0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}}) +
                            entities + Dxf({{0, "ENDSEC"}, {0, "EOF"}});
    const std::filesystem::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << dxf;
    return path.string();
  }

  // The texts and curves a plot of the window draws.
  static plot::RecordingBackend Plot(const drawing::Drawing& drawing, geometry::Vec2 low,
                                     geometry::Vec2 high) {
    plot::RecordingBackend backend;
    DrawingPlotSource source(drawing, drawing::SpaceKind::kModel);
    plot::PlotWindow(source, low, high, backend, {});
    return backend;
  }

  static std::vector<std::string> Texts(const plot::RecordingBackend& backend) {
    std::vector<std::string> texts;
    for (const plot::TextRun& run : backend.texts) texts.push_back(run.text);
    return texts;
  }
};

TEST_F(DrawnEntitiesTest, InvisibleEntitiesAreNeitherSelectedNorPlotted) {
  // Block B: a visible unit circle and an invisible one of radius 50. In model space: a visible
  // and an invisible TEXT, an invisible LINE, a visible INSERT of B at (100, 0) with a visible
  // and a hidden attribute (70 bit 1), and an invisible INSERT of B at (200, 0).
  const std::string blocks = Dxf({{0, "BLOCK"},
                                  {8, "0"},
                                  {2, "B"},
                                  {70, "0"},
                                  {10, "0"},
                                  {20, "0"},
                                  {0, "CIRCLE"},
                                  {8, "0"},
                                  {10, "0"},
                                  {20, "0"},
                                  {40, "1"},
                                  {0, "CIRCLE"},
                                  {8, "0"},
                                  {60, "1"},
                                  {10, "0"},
                                  {20, "0"},
                                  {40, "50"},
                                  {0, "ENDBLK"},
                                  {8, "0"}});
  const std::string entities = Dxf({
      {0, "TEXT"},   {8, "0"},    {10, "0"},     {20, "0"},     {40, "1"},     {1, "Shown"},
      {0, "TEXT"},   {8, "0"},    {60, "1"},     {10, "0"},     {20, "0"},     {40, "1"},
      {1, "Hidden"}, {0, "LINE"}, {8, "0"},      {60, "1"},     {10, "0"},     {20, "0"},
      {11, "1"},     {21, "1"},   {0, "INSERT"}, {8, "0"},      {66, "1"},     {2, "B"},
      {10, "100"},   {20, "0"},   {0, "ATTRIB"}, {8, "0"},      {10, "100"},   {20, "-2"},
      {40, "1"},     {1, "Seen"}, {2, "A"},      {70, "0"},     {0, "ATTRIB"}, {8, "0"},
      {10, "100"},   {20, "-50"}, {40, "1"},     {1, "Unseen"}, {2, "H"},      {70, "1"},
      {0, "SEQEND"}, {8, "0"},    {0, "INSERT"}, {8, "0"},      {60, "1"},     {2, "B"},
      {10, "200"},   {20, "0"},
  });
  const std::string path = Write("invisible.dxf", blocks, entities);

  auto document = application_->Documents()->Open(path);
  auto set = document->SelectionSets()->Add("W");
  set->Select(host::kSelectWindow, Point{-5, -5, 0}, Point{105, 5, 0}, std::nullopt);
  EXPECT_THAT(Names(*set), ElementsAre("AcDbText", "AcDbBlockReference"));
  set->Clear();
  set->Select(host::kSelectWindow, Point{150, -100, 0}, Point{300, 100, 0}, std::nullopt);
  EXPECT_THAT(Names(*set), IsEmpty());
  // Selecting everything is a query of the drawing, not of what it shows.
  set->Select(host::kSelectAll, std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(set->Count(), 5);

  const auto drawing = drawing::Drawing::Open(path);
  const plot::RecordingBackend backend = Plot(*drawing, {-60, -60}, {300, 60});
  EXPECT_THAT(Texts(backend), ElementsAre("Shown", "Seen"));
  ASSERT_EQ(backend.curves.size(), 1u);  // the unit circle of the visible reference
  EXPECT_DOUBLE_EQ(backend.curves[0].arc.majorRadius, 1.0);
  // The style's shape font is missing, so the visible texts are drawn as the strokes of the
  // single-stroke substitute under unpainted runs. The polylines are those strokes and no more:
  // as many as the two texts' glyphs have, each inside the ink box of one of them.
  const auto face = fonts::OpenStrokeFont(fonts::kStrokeSubstitutePath);
  std::size_t strokes = 0;
  for (const plot::TextRun& run : backend.texts) {
    EXPECT_FALSE(run.painted) << run.text;
    for (const char c : run.text) {
      for (const fonts::GlyphStroke& stroke : face->Strokes(static_cast<char32_t>(c))) {
        if (stroke.size() >= 2) ++strokes;
      }
    }
  }
  EXPECT_EQ(backend.polylines.size(), strokes);
  for (const plot::RecordingBackend::PolylineCall& polyline : backend.polylines) {
    bool inBox = false;
    for (const plot::TextRun& run : backend.texts) {
      const fonts::RunMetrics ink = face->Measure(run.text);
      const geometry::Vec2 start = run.Start();
      constexpr double kSlack = 1e-9;
      bool inside = run.rotation == 0.0;
      for (const geometry::Vec2& p : polyline.points) {
        const double u = (p.x - start.x) / (run.height * run.widthFactor);
        const double v = (p.y - start.y) / run.height;
        inside = inside && u >= ink.minX - kSlack && u <= ink.maxX + kSlack &&
                 v >= ink.minY - kSlack && v <= ink.maxY + kSlack;
      }
      inBox = inBox || inside;
    }
    EXPECT_TRUE(inBox) << polyline.points.front().x << ", " << polyline.points.front().y;
  }
}

// What object_coordinates.py prints for one entity: ezdxf's world box, or for a text the world
// point it is anchored at (a box of that one point) and its label.
struct EzdxfPlace {
  geometry::Box box;
  std::string label;
};

std::map<std::uint64_t, EzdxfPlace> EzdxfWorld(const std::filesystem::path& drawing) {
  const std::string command = std::string("/usr/bin/python3 ") + KORVELIN_OBJECT_COORDINATES +
                              " '" + drawing.string() + "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
  std::map<std::uint64_t, EzdxfPlace> places;
  if (!pipe) return places;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe.get())) {
    std::istringstream line(buffer);
    std::string handle, word;
    line >> handle >> word;
    EzdxfPlace place;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (word == "insert") {
      line >> x1 >> y1 >> place.label;
      place.box.Extend(x1, y1);
    } else {
      x1 = std::stod(word);
      line >> y1 >> x2 >> y2;
      place.box.Extend(x1, y1);
      place.box.Extend(x2, y2);
    }
    places[std::stoull(handle, nullptr, 16)] = place;
  }
  return places;
}

geometry::Box MakeBox(double minX, double minY, double maxX, double maxY) {
  geometry::Box b;
  b.Extend(minX, minY);
  b.Extend(maxX, maxY);
  return b;
}

TEST_F(DrawnEntitiesTest, ObjectCoordinatesPlaceEntitiesWhereEzdxfDoes) {
  fonts::FontLibrary::Shared().SetReportSink([](const std::string&) {});
  const std::filesystem::path path = folder_ / "ocs.dxf";
  const std::map<std::uint64_t, EzdxfPlace> world = EzdxfWorld(path);
  ASSERT_EQ(world.size(), 12u);
  const auto drawing = drawing::Drawing::Open(path);
  // Texts by label: the world point ezdxf anchors them at, and their extents in the engine.
  std::map<std::string, std::pair<geometry::Vec2, geometry::Box>> texts;
  for (drawing::EntityId id : drawing->ModelSpace().entities) {
    const drawing::Entity& entity = drawing->GetEntity(id);
    SCOPED_TRACE(entity.type + " " + std::to_string(entity.handle));
    const auto expected = world.find(entity.handle);
    ASSERT_NE(expected, world.end());
    const geometry::Box& ez = expected->second.box;
    const geometry::Box box = drawing->Extents(id);
    if (entity.hasText) {
      texts[expected->second.label] = {{ez.minX, ez.minY}, box};
      continue;
    }
    EXPECT_NEAR(box.minX, ez.minX, 1e-3);
    EXPECT_NEAR(box.minY, ez.minY, 1e-3);
    EXPECT_NEAR(box.maxX, ez.maxX, 1e-3);
    EXPECT_NEAR(box.maxY, ez.maxY, 1e-3);
  }

  // The texts, in Liberation Sans at height 2.5, are seen from above mirrored. Their ink in
  // units of the height from the pen's start (left, bottom, right, top) and their advance, read
  // from the outlines independently:
  struct Ink {
    double left, bottom, right, top, advance;
  };
  const Ink housing{0.119233, -0.301632, 10.411639, 1.053229, 10.505323};
  const Ink nut{0.119233, -0.014194, 2.251242, 1.0, 2.261888};
  const double h = 2.5;
  ASSERT_EQ(texts.size(), 4u);
  const geometry::Vec2 a = texts.at("housing").first;
  const geometry::Vec2 r = texts.at("right").first;
  const geometry::Vec2 up = texts.at("up").first;
  const geometry::Vec2 turned = texts.at("turned").first;
  const std::vector<std::pair<std::string, geometry::Box>> drawn = {
      // Left-aligned TEXT: the pen runs to the left of its anchor.
      {"housing", MakeBox(a.x - housing.right * h, a.y + housing.bottom * h, a.x - housing.left * h,
                          a.y + housing.top * h)},
      // Right-aligned TEXT: the pen ends at the anchor, on the anchor's right in the world.
      {"right", MakeBox(r.x + (nut.advance - nut.right) * h, r.y + nut.bottom * h,
                        r.x + (nut.advance - nut.left) * h, r.y + nut.top * h)},
      // MTEXT attached top left, its direction the world y axis: it reads upwards, and its
      // line hangs from the insertion point away from normal × direction, the world x axis.
      {"up", MakeBox(up.x - (1.0 - nut.bottom) * h, up.y + nut.left * h, up.x - (1.0 - nut.top) * h,
                     up.y + nut.right * h)},
      // MTEXT without a direction turns from the object x axis, the world's −x: it reads to the
      // left, and its line hangs below the insertion point.
      {"turned", MakeBox(turned.x - nut.right * h, turned.y - (1.0 - nut.bottom) * h,
                         turned.x - nut.left * h, turned.y - (1.0 - nut.top) * h)},
  };
  auto document = application_->Documents()->Open(path.string());
  auto set = document->SelectionSets()->Add("W");
  for (const auto& [label, glyphs] : drawn) {
    SCOPED_TRACE(label);
    const geometry::Box& measured = texts.at(label).second;
    EXPECT_NEAR(measured.minX, glyphs.minX, 1e-4);
    EXPECT_NEAR(measured.minY, glyphs.minY, 1e-4);
    EXPECT_NEAR(measured.maxX, glyphs.maxX, 1e-4);
    EXPECT_NEAR(measured.maxY, glyphs.maxY, 1e-4);
    // A window around the drawn glyphs takes the text; one where it would lie without its
    // extrusion does not.
    set->Clear();
    set->Select(host::kSelectWindow, Point{glyphs.minX - 1e-3, glyphs.minY - 1e-3, 0},
                Point{glyphs.maxX + 1e-3, glyphs.maxY + 1e-3, 0}, std::nullopt);
    EXPECT_EQ(set->Count(), 1);
    set->Clear();
    set->Select(host::kSelectWindow, Point{-glyphs.maxX - 1, glyphs.minY - 1, 0},
                Point{-glyphs.minX + 1, glyphs.maxY + 1, 0}, std::nullopt);
    EXPECT_EQ(set->Count(), 0);
  }

  // Plotted, every run stands mirrored, upside down in its glyph frame, and names its face.
  const plot::RecordingBackend plotted = Plot(*drawing, {-60, -20}, {60, 30});
  ASSERT_EQ(plotted.texts.size(), 4u);
  for (const plot::TextRun& run : plotted.texts) {
    SCOPED_TRACE(run.text);
    EXPECT_TRUE(run.upsideDown);
    EXPECT_FALSE(run.backward);
    EXPECT_EQ(run.fontName, "Liberation Sans");  // the face of the style's arial.ttf
  }
}

}  // namespace
}  // namespace korvelin::engine::testing
