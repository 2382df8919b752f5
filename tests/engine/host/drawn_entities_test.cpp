// Entities are selected and plotted as the drawing shows them: invisible ones not at all.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/drawing/drawing.h"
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
  EXPECT_THAT(backend.polylines, IsEmpty());
}

}  // namespace
}  // namespace korvelin::engine::testing
