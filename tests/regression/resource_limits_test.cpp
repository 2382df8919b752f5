// Outside input that asks for absurd memory or time: counts and sizes in DXF files, deep or
// cyclic block nesting, XML nested or sized beyond reason. Each must end in the component's own
// error (or a bounded result) and leave the drawing on disk as it was.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "config/pick_config.h"
#include "engine/host/engine_application.h"
#include "fuzz/checks/entity_snapshot.h"
#include "fuzz/checks/fuzz_checks.h"
#include "fuzz/checks/temp_folder.h"
#include "host/host_error.h"
#include "host/running_instances.h"
#include "picker/picker.h"
#include "xml/document.h"

namespace korvelin::fuzz {
namespace {

namespace fs = std::filesystem;

const std::string& SeedDrawing() {
  static const std::string text = ReadFile(SeedFolder() / "frame.dxf");
  return text;
}

// The seed drawing with `blocks` added to BLOCKS and `entities` to ENTITIES (DXF text).
std::string SeedWith(const std::string& blocks, const std::string& entities) {
  std::string text = SeedDrawing();
  const std::string endBlocks = "  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n";
  const std::string endEntities = "  0\nENDSEC\n  0\nSECTION\n  2\nOBJECTS\n";
  text.insert(text.find(endEntities), entities);
  text.insert(text.find(endBlocks), blocks);
  return text;
}

std::string Block(const std::string& name, const std::string& content) {
  return "  0\nBLOCK\n  8\n0\n  2\n" + name + "\n 70\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n  3\n" +
         name + "\n" + content + "  0\nENDBLK\n  8\n0\n";
}

std::string Insert(const std::string& block, const std::string& extra = "") {
  return "  0\nINSERT\n  8\n0\n  2\n" + block + "\n 10\n1.0\n 20\n1.0\n 30\n0.0\n" + extra;
}

// Opens `text` through the embedded host from a file called limits.dxf. Returns "" when it
// opened, else the error's description; the file must be unchanged either way.
std::string OpenThroughHost(const std::string& text) {
  TempFolder folder;
  const fs::path path = folder.Path() / "limits.dxf";
  WriteFile(path, text);
  std::string description;
  try {
    auto application = engine::EngineApplication::Create();
    auto document = application->Documents()->Open(path.string());
    application->ZoomExtents();
    document->Close(false);
  } catch (const host::HostError& error) {
    description = error.what();
  }
  EXPECT_TRUE(ReadFile(path) == text) << "the drawing on disk changed";
  return description;
}

struct DxfCase {
  const char* name;
  std::string blocks;
  std::string entities;
};

void PrintTo(const DxfCase& c, std::ostream* out) { *out << c.name; }

class DxfLimitTest : public ::testing::TestWithParam<DxfCase> {};

// Either the host opens the drawing (the count was not believed) or it refuses it naming the
// file; it neither runs out of memory nor loops for ever.
TEST_P(DxfLimitTest, OpensOrRefusesNamingTheFile) {
  const std::string description = OpenThroughHost(SeedWith(GetParam().blocks, GetParam().entities));
  if (!description.empty()) {
    EXPECT_NE(description.find("limits.dxf"), std::string::npos) << description;
  }
}

std::string NestedBlocks(int depth) {
  std::string blocks;
  for (int i = 0; i < depth; ++i) {
    blocks += Block("N" + std::to_string(i),
                    i + 1 < depth ? Insert("N" + std::to_string(i + 1)) : std::string());
  }
  return blocks;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, DxfLimitTest,
    ::testing::Values(
        DxfCase{"PolylineVertexCount", "",
                "  0\nLWPOLYLINE\n  8\n0\n100\nAcDbPolyline\n 90\n2147483647\n 70\n0\n"
                " 10\n0.0\n 20\n0.0\n 10\n5.0\n 20\n5.0\n"},
        DxfCase{"HatchPathCount", "",
                "  0\nHATCH\n  8\n0\n100\nAcDbHatch\n 10\n0.0\n 20\n0.0\n 30\n0.0\n  2\nSOLID\n"
                " 70\n1\n 71\n0\n 91\n2147483647\n 92\n2\n 72\n0\n 73\n1\n 93\n2147483647\n"
                " 10\n0.0\n 20\n0.0\n"},
        DxfCase{"SplineKnotAndPointCounts", "",
                "  0\nSPLINE\n  8\n0\n100\nAcDbSpline\n 70\n8\n 71\n3\n 72\n2147483647\n"
                " 73\n2147483647\n 74\n0\n 40\n0.0\n 40\n1.0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"},
        DxfCase{"ArrayInsertOfAMillionMillionCells", Block("CELL", Insert("X")),
                Insert("CELL", " 70\n32767\n 71\n32767\n 44\n1.0\n 45\n1.0\n")},
        DxfCase{"BlocksNestedTenThousandDeep", NestedBlocks(10000), Insert("N0")},
        DxfCase{"BlockThatInsertsItself", Block("SELF", Insert("SELF")), Insert("SELF")},
        DxfCase{"TwoBlocksInsertingEachOther", Block("A", Insert("B")) + Block("B", Insert("A")),
                Insert("A")}),
    [](const ::testing::TestParamInfo<DxfCase>& param) { return std::string(param.param.name); });

// A frame whose block inserts itself still gets its pick run: the run ends and the drawing is
// left as it was.
TEST(RunLimits, FrameWithACyclicBlockIsScanned) {
  std::string text = SeedDrawing();
  const std::string frameBlockEnd = "  0\nENDBLK\n  5\n25\n";
  text.insert(text.find(frameBlockEnd), Insert("FRAME_A4"));
  TempFolder folder;
  const fs::path drawing = folder.Path() / "frame.dxf";
  WriteFile(drawing, text);
  auto application = engine::EngineApplication::Create();
  host::ScopedRegistration registration(host::kApplicationProgId, application);
  picker::Picker picker;
  picker.Excute(drawing.string(), (SeedFolder() / "PickConfig.xml").string(), true, false, false,
                "");
  EXPECT_NE(picker.GetResult().find("<Frame "), std::string::npos) << picker.GetResult();
  EXPECT_TRUE(ReadFile(drawing) == text);
}

std::string Nested(std::size_t depth, const std::string& root) {
  std::string text = "<" + root + ">";
  for (std::size_t i = 0; i < depth; ++i) text += "<N>";
  for (std::size_t i = 0; i < depth; ++i) text += "</N>";
  return text + "</" + root + ">";
}

TEST(XmlLimits, NestingAndSizeBeyondTheLimitsAreRefused) {
  struct Case {
    const char* name;
    std::string text;
    bool loads;
  };
  const std::vector<Case> cases = {
      // The root and 255 levels below it load; the root and 257 below it do not.
      {"depth at the limit", Nested(xml::Document::kMaxDepth - 1, "R"), true},
      {"two levels deeper", Nested(xml::Document::kMaxDepth + 1, "R"), false},
      {"a million levels", Nested(1000000, "R"), false},
      {"one byte over the size limit",
       "<R a=\"" + std::string(xml::Document::kMaxInputBytes - 8, 'x') + "\"/>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    xml::Document document;
    const xml::LoadResult result = document.LoadXml(c.text);
    EXPECT_EQ(result.ok, c.loads) << result.description;
    EXPECT_EQ(!document.DocumentElement().IsNull(), c.loads);
    if (!c.loads) {
      EXPECT_FALSE(result.description.empty());
    }
  }
}

// A configuration file nested too deep reads as no configuration: every lookup gives nothing.
TEST(XmlLimits, DeepConfigurationFileGivesNoFrames) {
  TempFolder folder;
  std::string text = ReadFile(SeedFolder() / "PickConfig.xml");
  text.insert(text.find("</PickConfig>"), Nested(2 * xml::Document::kMaxDepth, "Deep"));
  WriteFile(folder.Path() / "PickConfig.xml", text);
  config::PickConfig config;
  config.Init((folder.Path() / "PickConfig.xml").string());
  EXPECT_TRUE(config.GetFrame("A4_PART").IsNull());
  ASSERT_NE(config.LastLoad(), nullptr);
  EXPECT_FALSE(config.LastLoad()->ok);
}

// A sign list beyond the size limit does not parse: the frame fails on the missing sign root,
// nothing is drawn, and the drawing is saved with every entity as it was (the zoom of the run
// changes only the view).
TEST(XmlLimits, OversizedSignListLeavesTheDrawingAsItWas) {
  TempFolder folder;
  const fs::path drawing = folder.Path() / "frame.dxf";
  WriteFile(drawing, SeedDrawing());
  const std::string signs = "<Signs><Sign Key=\"Checker\" Value=\"" +
                            std::string(xml::Document::kMaxInputBytes, 'x') + "\"/></Signs>";
  auto application = engine::EngineApplication::Create();
  host::ScopedRegistration registration(host::kApplicationProgId, application);
  picker::Picker picker;
  picker.Excute(drawing.string(), (SeedFolder() / "PickConfig.xml").string(), true, true, false,
                signs);
  EXPECT_TRUE(picker.HasErr());
  EXPECT_EQ(picker.GetResult(), "<PickResult/>");
  EXPECT_EQ(Snapshot(*engine::drawing::Drawing::Open(drawing)),
            Snapshot(*engine::drawing::Drawing::FromBytes(SeedDrawing(), "seed.dxf")));
}

}  // namespace
}  // namespace korvelin::fuzz
