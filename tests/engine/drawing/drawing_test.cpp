#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/drawing/drawing.h"
#include "engine/dxf/dxf_error.h"
#include "tests/engine/dxf/dxf_snippet.h"

namespace korvelin::engine::drawing {
namespace {

namespace fs = std::filesystem;

std::string Fixture(const std::string& name) { return std::string(KORVELIN_DXF_FIXTURES) + "/" + name; }

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

const Entity* FirstOf(const Drawing& d, const Space& space, std::string_view objectName) {
  for (EntityId id : space.entities) {
    if (d.GetEntity(id).objectName == objectName) return &d.GetEntity(id);
  }
  return nullptr;
}

TEST(Drawing, FixturesLoadEntitiesLayersTextsAndHyperlinks) {
  for (const char* name : {"r12.dxf", "r12_binary.dxf", "r2000.dxf", "r2000_binary.dxf", "r2018.dxf",
                           "r2018_binary.dxf", "ansi936.dxf", "utf8.dxf"}) {
    SCOPED_TRACE(name);
    auto d = Drawing::Open(Fixture(name));
    EXPECT_TRUE(d->FullName().is_absolute());
    const Space& ms = d->ModelSpace();
    const Entity* line = FirstOf(*d, ms, "AcDbLine");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->layer, "FRAME");
    ASSERT_NE(FirstOf(*d, ms, "AcDbCircle"), nullptr);
    const Entity* text = FirstOf(*d, ms, "AcDbText");
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(text->text.empty());
    const Entity* ref = FirstOf(*d, ms, "AcDbBlockReference");
    ASSERT_NE(ref, nullptr);
    ASSERT_EQ(ref->attributes.size(), 1u);
    EXPECT_EQ(d->GetEntity(ref->attributes[0]).text, "A1");
    EXPECT_EQ(std::get<geometry::InsertShape>(ref->shape).blockName, "TB");
    bool r12 = std::string_view(name).starts_with("r12");
    EXPECT_EQ(ref->hyperlink, r12 ? "" : "A3-FRAME");
    if (!r12) {
      const Entity* mtext = FirstOf(*d, ms, "AcDbMText");
      ASSERT_NE(mtext, nullptr);
      EXPECT_EQ(mtext->text, "line one\\Pline " + std::string(300, 'x'));  // 3 chunk + 1
      ASSERT_NE(FirstOf(*d, ms, "AcDbPolyline"), nullptr);
      ASSERT_NE(FirstOf(*d, ms, "AcDbHatch"), nullptr);
      EXPECT_NE(d->FindLayout("layout1"), nullptr);
      EXPECT_NE(d->ModelSpaceRecordHandle(), 0u);
    }
    // Layers: case-insensitive; HIDDEN is off; a layer without a record gets defaults.
    const Layer* frame = d->FindLayer("frame");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->colour, 3);
    ASSERT_NE(d->FindLayer("HIDDEN"), nullptr);
    EXPECT_TRUE(d->FindLayer("HIDDEN")->off);
    EXPECT_EQ(d->FindLayer("NO_RECORD"), nullptr);
    EXPECT_TRUE(d->LayerOrDefault("NO_RECORD").plot);
    EXPECT_NE(d->FindBlock("tb"), nullptr);
  }
}

TEST(Drawing, EncodedTextsArriveAsUtf8) {
  auto gbk = Drawing::Open(Fixture("ansi936.dxf"));
  EXPECT_EQ(FirstOf(*gbk, gbk->ModelSpace(), "AcDbText")->text, "\u56fe\u53f7 A1");
  auto utf8 = Drawing::Open(Fixture("utf8.dxf"));
  EXPECT_EQ(FirstOf(*utf8, utf8->ModelSpace(), "AcDbText")->text, "Gr\u00fc\u00dfe \u56fe \U0001F600");
}

class EditedDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("korvelin_drawing_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(EditedDrawing, SavedUnchangedIsIdenticalAndEditsSurviveReopenAndAudit) {
  for (const char* name : {"r2000.dxf", "r2018_binary.dxf", "ansi936.dxf"}) {
    SCOPED_TRACE(name);
    fs::path copy = dir_ / name;
    fs::copy_file(Fixture(name), copy, fs::copy_options::overwrite_existing);
    auto d = Drawing::Open(copy);
    d->Save(copy);
    ASSERT_EQ(ReadAll(copy), ReadAll(Fixture(name)));

    std::uint64_t seed = static_cast<std::uint64_t>(std::stoull(d->HeaderText("$HANDSEED", "0"), nullptr, 16));
    d->SetHeaderVariable("$TILEMODE", {NewTag::Integer(70, 1)});
    d->SetHeaderVariable("$KORVELINTEST", {NewTag::Integer(70, 5)});
    d->SetLayerLineweight("frame", 0);
    d->SetLayoutPlotSettings("Model", {Vec2{1, 2}, Vec2{300, 200}, std::string("DWF6 ePlot.pc3"), 4});
    d->SetActiveView({60, 35}, 50);
    d->AddAppId("KORVELIN");
    std::uint64_t h = d->NewHandle();
    EntityId id = d->AddEntity(SpaceKind::kModel,
                               {NewTag::String(0, "MTEXT"), NewTag::Handle(5, h),
                                NewTag::Handle(330, d->ModelSpaceRecordHandle()),
                                NewTag::String(100, "AcDbEntity"), NewTag::String(8, "0"),
                                NewTag::String(100, "AcDbMText"), NewTag::Real(10, 5), NewTag::Real(20, 6),
                                NewTag::Real(30, 0), NewTag::Real(40, 2.5), NewTag::Real(41, 40),
                                NewTag::Integer(71, 1), NewTag::Integer(72, 1),
                                NewTag::String(1, "\u56fe sign")});
    EXPECT_EQ(d->GetEntity(id).objectName, "AcDbMText");
    d->Save(copy);

    auto again = Drawing::Open(copy);
    EXPECT_EQ(again->HeaderInteger("$KORVELINTEST", 0), 5);
    EXPECT_EQ(again->FindLayer("FRAME")->lineweight, 0);
    const Layout* model = again->FindLayout("Model");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->plot.plotterConfig, "DWF6 ePlot.pc3");
    EXPECT_EQ(model->plot.plotType, 4);
    EXPECT_DOUBLE_EQ(model->plot.windowUpperRight.x, 300);
    EXPECT_DOUBLE_EQ(again->ActiveView().height, 50);
    EXPECT_TRUE(again->HasAppId("korvelin"));
    const Entity* added = again->FindEntity(h);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->text, "\u56fe sign");
    EXPECT_GE(h, seed);
    EXPECT_GT(std::stoull(again->HeaderText("$HANDSEED", "0"), nullptr, 16), h);
    // Entities read from the file keep their handles and text.
    EXPECT_EQ(again->EntityCount(), d->EntityCount());

    std::string cmd = "/usr/bin/python3 -c \"import ezdxf,sys; doc=ezdxf.readfile(sys.argv[1]); "
                      "a=doc.audit(); sys.exit(1 if a.has_errors else 0)\" '" + copy.string() + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "ezdxf audit found errors in " << copy;
  }
}

TEST_F(EditedDrawing, FailedSaveLeavesTheOriginal) {
  fs::path sub = dir_ / "sub";
  fs::create_directories(sub);
  fs::path copy = sub / "r2000.dxf";
  fs::copy_file(Fixture("r2000.dxf"), copy);
  auto d = Drawing::Open(copy);
  d->SetHeaderVariable("$TILEMODE", {NewTag::Integer(70, 0)});
  dxf::SetSaveHookForTesting([](dxf::SaveStage s) {
    if (s == dxf::SaveStage::kRename) throw std::runtime_error("injected");
  });
  EXPECT_THROW(d->Save(copy), dxf::DxfError);
  dxf::SetSaveHookForTesting({});
  EXPECT_EQ(ReadAll(copy), ReadAll(Fixture("r2000.dxf")));
  // A real failure: the folder is replaced by a file while the drawing is open.
  fs::remove_all(sub);
  std::ofstream(sub) << "x";
  EXPECT_THROW(d->Save(copy), dxf::DxfError);
}

TEST(BlockWalk, CombinesTransformsAndStopsAtCycles) {
  using dxf::testing::Lines;
  std::string text =
      Lines({"  0", "SECTION", "  2", "BLOCKS",
             "  0", "BLOCK", "  2", "INNER", " 10", "0", " 20", "0",
             "  0", "LINE", " 10", "0", " 20", "0", " 11", "1", " 21", "0",
             "  0", "ENDBLK",
             "  0", "BLOCK", "  2", "OUTER", " 10", "0", " 20", "0",
             "  0", "INSERT", "  2", "INNER", " 10", "10", " 20", "0", " 41", "2", " 42", "2",
             "  0", "ENDBLK",
             "  0", "BLOCK", "  2", "LOOP", " 10", "0", " 20", "0",
             "  0", "INSERT", "  2", "LOOP", " 10", "1", " 20", "1",
             "  0", "ENDBLK",
             "  0", "ENDSEC", "  0", "SECTION", "  2", "ENTITIES",
             "  0", "INSERT", "  5", "A1", "  2", "OUTER", " 10", "100", " 20", "0", " 50", "90",
             "  0", "INSERT", "  5", "A2", "  2", "LOOP", " 10", "0", " 20", "0",
             "  0", "ENDSEC", "  0", "EOF"});
  auto d = Drawing::FromBytes(text, "blocks.dxf");
  EntityId outer = d->FindEntityId(0xA1);
  std::vector<Vec2> ends;
  d->WalkBlockReference(outer, [&](const Drawing::Visit& v) {
    if (const auto* l = std::get_if<geometry::LineShape>(&v.entity->shape)) {
      ends.push_back(v.transform.Apply({l->end.x, l->end.y}));
    }
  });
  ASSERT_EQ(ends.size(), 1u);
  // INNER's line end (1,0): scaled 2 -> (2,0), moved -> (12,0), turned 90 deg -> (0,12), moved -> (100,12).
  EXPECT_NEAR(ends[0].x, 100, 1e-9);
  EXPECT_NEAR(ends[0].y, 12, 1e-9);
  geometry::Box box = d->Extents(outer);
  EXPECT_NEAR(box.minY, 10, 1e-9);
  EXPECT_NEAR(box.maxY, 12, 1e-9);

  std::vector<std::string> notes;
  int visits = 0;
  d->WalkBlockReference(d->FindEntityId(0xA2), [&](const Drawing::Visit&) { ++visits; }, &notes);
  EXPECT_EQ(visits, 1);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("contains itself"), std::string::npos);
  EXPECT_TRUE(d->Extents(d->FindEntityId(0xA2)).Empty());
}

}  // namespace
}  // namespace korvelin::engine::drawing
