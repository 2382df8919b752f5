/*
 * Checks a drawing's life from loading to saving: DXF fixtures or DXF text built in memory are
 * opened, queried by layer, layout, handle and entity, and in some tests edited, saved and opened
 * again. Edited files go to a temporary folder per process, and an outside reader, Python's ezdxf,
 * judges some of them, so agreement between our own writer and reader is not the sole proof. Other
 * tests walk block references and measure extents, comparing against coordinates worked out by
 * hand. The last group feeds huge counts, deep nesting and an overlong value, and expects bounded
 * work or an error that names its place.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/drawing/drawing.h"
#include "engine/dxf/dxf_error.h"
#include "tests/engine/dxf/dxf_snippet.h"
#include "tests/support/files.h"

namespace korvelin::engine::drawing {
namespace {

namespace fs = std::filesystem;
using korvelin::testing::ReadBytes;

std::string Fixture(const std::string& name) {
  return std::string(KORVELIN_DXF_FIXTURES) + "/" + name;
}

// Scans in the space's own order and returns null when nothing matches, so callers assert before
// using the result unless the fixture is known to hold one. Entities passed on the way go through
// GetEntity, which keeps them in the drawing. The pointer refers to the drawing's own entity and
// must not outlive it.
const Entity* FirstOf(const Drawing& d, const Space& space, std::string_view objectName) {
  for (EntityId id : space.entities) {
    if (d.GetEntity(id).objectName == objectName) return &d.GetEntity(id);
  }
  return nullptr;
}

TEST(Drawing, FixturesLoadEntitiesLayersTextsAndHyperlinks) {
  // The same expectations run over text and binary files, so a difference between the two readers
  // shows up under the traced file name.
  for (const char* name : {"r12.dxf", "r12_binary.dxf", "r2000.dxf", "r2000_binary.dxf",
                           "r2018.dxf", "r2018_binary.dxf", "ansi936.dxf", "utf8.dxf"}) {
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
    // Attributes are stored as entity ids, not as entities, so the text is fetched from the
    // drawing through GetEntity. The fatal check on the size guards the index 0 that follows.
    ASSERT_EQ(ref->attributes.size(), 1u);
    EXPECT_EQ(d->GetEntity(ref->attributes[0]).text, "A1");
    EXPECT_EQ(std::get<geometry::InsertShape>(ref->shape).blockName, "TB");
    // Matches both the text and the binary R12 fixture. These have no hyperlink on the reference,
    // and the checks for newer entities, the layout and the block record are skipped for them.
    bool r12 = std::string_view(name).starts_with("r12");
    EXPECT_EQ(ref->hyperlink, r12 ? "" : "A3-FRAME");
    if (!r12) {
      const Entity* mtext = FirstOf(*d, ms, "AcDbMText");
      ASSERT_NE(mtext, nullptr);
      // The doubled backslash is one character in the text: the MTEXT paragraph code \P is kept
      // raw, not turned into a line break. The whole is 15 + 300 = 315 characters, more than the
      // 250 one MTEXT chunk holds, so the pieces must be joined in order.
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
    // FindLayer reports a missing record as null, while LayerOrDefault supplies a layer that
    // plots. Callers that must tell the two cases apart need FindLayer.
    EXPECT_EQ(d->FindLayer("NO_RECORD"), nullptr);
    EXPECT_TRUE(d->LayerOrDefault("NO_RECORD").plot);
    EXPECT_NE(d->FindBlock("tb"), nullptr);
  }
}

// The expected texts are written as escapes so that this source does not depend on its own
// encoding. The last character of the second text lies beyond U+FFFF and takes four bytes in
// UTF-8, which covers the longest form.
TEST(Drawing, EncodedTextsArriveAsUtf8) {
  auto gbk = Drawing::Open(Fixture("ansi936.dxf"));
  EXPECT_EQ(FirstOf(*gbk, gbk->ModelSpace(), "AcDbText")->text, "\u56fe\u53f7 A1");
  auto utf8 = Drawing::Open(Fixture("utf8.dxf"));
  EXPECT_EQ(FirstOf(*utf8, utf8->ModelSpace(), "AcDbText")->text,
            "Gr\u00fc\u00dfe \u56fe \U0001F600");
}

// Gives each test a scratch folder to save into, so the fixtures themselves are never written. The
// folder is removed after the test, also when an assertion has failed.
class EditedDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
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
    // With no edits made, saving must give back the file byte for byte. This runs before the edits
    // so that a difference here can only come from the writer itself.
    d->Save(copy);
    ASSERT_EQ(ReadBytes(copy), ReadBytes(Fixture(name)));

    // Handles are hexadecimal text in DXF, hence base 16: "1F" would be 31. A file without the
    // variable yields 0, which makes the later comparison with the new handle trivially true.
    std::uint64_t seed =
        static_cast<std::uint64_t>(std::stoull(d->HeaderText("$HANDSEED", "0"), nullptr, 16));
    d->SetHeaderVariable("$TILEMODE", {NewTag::Integer(70, 1)});
    d->SetHeaderVariable("$KORVELINTEST", {NewTag::Integer(70, 5)});
    // Given in lower case and read back as "FRAME" below, so the edit must find the existing layer
    // regardless of case.
    d->SetLayerLineweight("frame", 0);
    // The second corner comes back as windowUpperRight and the final 4 as plotType, the window
    // plot type.
    d->SetLayoutPlotSettings("Model",
                             {Vec2{1, 2}, Vec2{300, 200}, std::string("DWF6 ePlot.pc3"), 4});
    d->SetActiveView({60, 35}, 50);
    d->AddAppId("KORVELIN");
    // The handle is reserved first because the caller writes it into the entity's own tags (code
    // 5). It also serves to find the entity after reopening.
    std::uint64_t h = d->NewHandle();
    // The tag order matters: each subclass marker (100) comes before the groups that belong to it,
    // so the layer follows AcDbEntity and the text data follows AcDbMText. Code 330 names the
    // owner, here the model space block record.
    EntityId id = d->AddEntity(
        SpaceKind::kModel,
        {NewTag::String(0, "MTEXT"), NewTag::Handle(5, h),
         NewTag::Handle(330, d->ModelSpaceRecordHandle()), NewTag::String(100, "AcDbEntity"),
         NewTag::String(8, "0"), NewTag::String(100, "AcDbMText"), NewTag::Real(10, 5),
         NewTag::Real(20, 6), NewTag::Real(30, 0), NewTag::Real(40, 2.5), NewTag::Real(41, 40),
         NewTag::Integer(71, 1), NewTag::Integer(72, 1), NewTag::String(1, "\u56fe sign")});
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
    // The seed is the next free handle, so a new one at or above it cannot clash with a handle
    // already in the file. The saved seed must in turn lie above the new handle, or the next
    // entity added after reopening could reuse it.
    EXPECT_GE(h, seed);
    EXPECT_GT(std::stoull(again->HeaderText("$HANDSEED", "0"), nullptr, 16), h);
    // Entities read from the file keep their handles and text.
    EXPECT_EQ(again->EntityCount(), d->EntityCount());

    // The path is passed in single quotes as an argument of the script, and audit errors become
    // exit status 1. It needs /usr/bin/python3 with ezdxf installed; without them the command also
    // ends non-zero and the test fails.
    std::string cmd =
        "/usr/bin/python3 -c \"import ezdxf,sys; doc=ezdxf.readfile(sys.argv[1]); "
        "a=doc.audit(); sys.exit(1 if a.has_errors else 0)\" '" +
        copy.string() + "'";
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
  // Throws at the rename stage. The injected error is a plain runtime_error, yet Save is expected
  // to throw DxfError, so the save has to translate what goes wrong inside it.
  dxf::SetSaveHookForTesting([](dxf::SaveStage s) {
    if (s == dxf::SaveStage::kRename) throw std::runtime_error("injected");
  });
  EXPECT_THROW(d->Save(copy), dxf::DxfError);
  // The hook is set through a free function, not on the drawing, so it has to be cleared before
  // the next Save. EXPECT_THROW does not end the test on failure, so this line is still reached
  // then.
  dxf::SetSaveHookForTesting({});
  EXPECT_EQ(ReadBytes(copy), ReadBytes(Fixture("r2000.dxf")));
  // A real failure: the folder is replaced by a file while the drawing is open.
  fs::remove_all(sub);
  // The temporary stream is closed at the end of the statement. From then on the parent of the
  // target path is a regular file, and nothing can be created beneath it.
  std::ofstream(sub) << "x";
  EXPECT_THROW(d->Save(copy), dxf::DxfError);
}

TEST(BlockWalk, CombinesTransformsAndStopsAtCycles) {
  using dxf::testing::JoinLines;
  // Codes and values alternate. OUTER places INNER at (10,0) with scale 2, and LOOP places itself
  // at (1,1). The handles A1 and A2 are the references to OUTER and LOOP that the walks start
  // from.
  std::string text = JoinLines(
      {"  0", "SECTION", "  2", "BLOCKS", "  0", "BLOCK",  "  2", "INNER",   " 10", "0",
       " 20", "0",       "  0", "LINE",   " 10", "0",      " 20", "0",       " 11", "1",
       " 21", "0",       "  0", "ENDBLK", "  0", "BLOCK",  "  2", "OUTER",   " 10", "0",
       " 20", "0",       "  0", "INSERT", "  2", "INNER",  " 10", "10",      " 20", "0",
       " 41", "2",       " 42", "2",      "  0", "ENDBLK", "  0", "BLOCK",   "  2", "LOOP",
       " 10", "0",       " 20", "0",      "  0", "INSERT", "  2", "LOOP",    " 10", "1",
       " 20", "1",       "  0", "ENDBLK", "  0", "ENDSEC", "  0", "SECTION", "  2", "ENTITIES",
       "  0", "INSERT",  "  5", "A1",     "  2", "OUTER",  " 10", "100",     " 20", "0",
       " 50", "90",      "  0", "INSERT", "  5", "A2",     "  2", "LOOP",    " 10", "0",
       " 20", "0",       "  0", "ENDSEC", "  0", "EOF"});
  auto d = Drawing::FromBytes(text, "blocks.dxf");
  EntityId outer = d->FindEntityId(0xA1);
  std::vector<Vec2> ends;
  // The walk also visits nested INSERT entities, so lines are picked out by their shape. The
  // transform is the full chain from the visited entity's block up to the drawing.
  d->WalkBlockReference(outer, [&](const Drawing::Visit& v) {
    if (const auto* l = std::get_if<geometry::LineShape>(&v.entity->shape)) {
      ends.push_back(v.transform.Apply(Vec2{l->end.x, l->end.y}));
    }
  });
  ASSERT_EQ(ends.size(), 1u);
  // INNER's line end (1,0): scaled 2 -> (2,0), moved -> (12,0), turned 90 deg -> (0,12), moved ->
  // (100,12).
  EXPECT_NEAR(ends[0].x, 100, 1e-9);
  EXPECT_NEAR(ends[0].y, 12, 1e-9);
  geometry::Box box = d->Extents(outer);
  // The line's start (0,0) goes to (10,0) inside OUTER, is turned to (0,10) and ends at (100,10).
  // The line therefore stands upright from y = 10 to y = 12.
  EXPECT_NEAR(box.minY, 10, 1e-9);
  EXPECT_NEAR(box.maxY, 12, 1e-9);

  std::vector<std::string> notes;
  int visits = 0;
  d->WalkBlockReference(
      d->FindEntityId(0xA2), [&](const Drawing::Visit&) { ++visits; }, &notes);
  // The single visit is the INSERT inside LOOP. It would lead back into LOOP, so the walk leaves a
  // note in place of entering the block again.
  EXPECT_EQ(visits, 1);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("contains itself"), std::string::npos);
  EXPECT_TRUE(d->Extents(d->FindEntityId(0xA2)).Empty());
}

}  // namespace
}  // namespace korvelin::engine::drawing

namespace korvelin::engine::drawing {
namespace {

TEST(Hatch, PatternLinesAndSplineEdgesAreDecoded) {
  auto d = Drawing::Open(Fixture("hatch_pattern.dxf"));
  const Entity* e = FirstOf(*d, d->ModelSpace(), "AcDbHatch");
  ASSERT_NE(e, nullptr);
  const auto& h = std::get<geometry::HatchShape>(e->shape);
  // ANSI33 at 30 degrees, scale 2: two lines at 75 degrees, the second dashed.
  ASSERT_EQ(h.pattern.size(), 2u);
  // The pattern's own 45 degrees plus the hatch's 30.
  EXPECT_DOUBLE_EQ(h.pattern[0].angle, 75.0);
  EXPECT_TRUE(h.pattern[0].dashes.empty());
  // The second line's base is 4.49 along x in the pattern, 8.98 at scale 2, and turned by 30
  // degrees gives 8.98 * cos 30 = 7.777. The offset is 12.7 long and perpendicular to the line, so
  // its y is 12.7 * cos 75 = 3.287.
  EXPECT_NEAR(h.pattern[1].base.x, 7.7771299203, 1e-9);
  EXPECT_NEAR(h.pattern[1].offset.y, 3.2870018728, 1e-9);
  // A positive length is drawn and a negative one is a gap.
  EXPECT_EQ(h.pattern[1].dashes, (std::vector<double>{6.35, -3.175}));

  ASSERT_EQ(h.paths.size(), 1u);
  const auto& edges = h.paths[0].edges;
  ASSERT_EQ(edges.size(), 4u);
  EXPECT_EQ(edges[3].kind, geometry::HatchEdge::Kind::kLine);
  EXPECT_EQ(edges[3].start.y, 10.0);
  for (int k : {1, 2}) {
    SCOPED_TRACE(k);
    const geometry::SplineShape& s = edges[static_cast<std::size_t>(k)].spline;
    EXPECT_EQ(edges[static_cast<std::size_t>(k)].kind, geometry::HatchEdge::Kind::kSpline);
    EXPECT_EQ(s.degree, 2);
    // A spline needs control points + degree + 1 knots: 3 + 2 + 1 = 6.
    EXPECT_EQ(s.knots.size(), 6u);
    ASSERT_EQ(s.controlPoints.size(), 3u);
  }
  EXPECT_EQ(edges[1].spline.controlPoints[1].x, 14.0);
  // One spline edge comes without fit points and the other with three, so reading the optional fit
  // data must not disturb the edge that follows.
  EXPECT_TRUE(edges[1].spline.fitPoints.empty());
  ASSERT_EQ(edges[2].spline.fitPoints.size(), 3u);
  EXPECT_EQ(edges[2].spline.fitPoints[1].y, 12.0);
  // The spline bulges to x = 12 (the middle of its hull), past the lines' box.
  EXPECT_GT(d->Extents(d->FindEntityId(e->handle)).maxX, 11.9);
}

TEST(Extents, BlockReferencesIncludeAttributesAndNestedArrays) {
  // GRID holds one INSERT of CELL with 3 columns (70) and 2 rows (71). The flag 66 announces
  // attributes, which run up to SEQEND. B1 places GRID at x = 100 and has an attribute far away at
  // (500,-5); B4 names a block that does not exist.
  std::string text = dxf::testing::JoinLines(
      {"  0", "SECTION", "  2", "HEADER", "  9", "$ACADVER", "  1", "AC1015", "  0", "ENDSEC",
       "  0", "SECTION", "  2", "BLOCKS", "  0", "BLOCK", "  2", "CELL", " 10", "0", " 20", "0",
       "  0", "LINE", " 10", "0", " 20", "0", " 11", "1", " 21", "1", "  0", "ENDBLK", "  0",
       "BLOCK", "  2", "GRID", " 10", "0", " 20", "0",
       // 3 x 2 cells of CELL, 10 apart.
       "  0", "INSERT", "  2", "CELL", " 10", "0", " 20", "0", " 70", "3", " 71", "2", " 44", "10",
       " 45", "10", "  0", "ENDBLK", "  0", "ENDSEC", "  0", "SECTION", "  2", "ENTITIES", "  0",
       "INSERT", "  5", "B1", "  2", "GRID", " 66", "1", " 10", "100", " 20", "0", "  0", "ATTRIB",
       "  5", "B2", " 10", "500", " 20", "-5", " 40", "2", "  1", "X", "  2", "TAG", "  0",
       "SEQEND", "  5", "B3", "  0", "INSERT", "  5", "B4", "  2", "MISSING", " 66", "1", " 10",
       "0", " 20", "0", "  0", "ATTRIB", "  5", "B5", " 10", "7", " 20", "7", " 40", "1", "  1",
       "Y", "  2", "TAG", "  0", "SEQEND", "  5", "B6", "  0", "ENDSEC", "  0", "EOF"});
  auto d = Drawing::FromBytes(text, "grid.dxf");
  geometry::Box box = d->Extents(d->FindEntityId(0xB1));
  EXPECT_DOUBLE_EQ(box.minX, 100);
  // The upper row starts at y = 10 and CELL's line rises by 1, which gives 11.
  EXPECT_DOUBLE_EQ(box.maxY, 11);  // the upper row of cells
  EXPECT_DOUBLE_EQ(box.minY, -5);  // the attribute
  EXPECT_GT(box.maxX, 500);        // the attribute's text
  // A reference to a missing block still has its attributes' box.
  geometry::Box lone = d->Extents(d->FindEntityId(0xB4));
  EXPECT_FALSE(lone.Empty());
  EXPECT_NEAR(lone.minX, 7, 0.1);  // where the ink of its "Y" starts
  // Type and layer come without keeping the entity, and agree with the kept one.
  EntityId attribute = d->FindEntityId(0xB2);
  EXPECT_EQ(d->EntityType(attribute), "ATTRIB");
  // The ATTRIB has no code 8, so this is the default layer.
  EXPECT_EQ(d->EntityLayer(attribute), "0");
  // Attributes follow their INSERT in the entity ids and in the model space list.
  const Entity& ref = d->GetEntity(d->FindEntityId(0xB1));
  ASSERT_EQ(ref.attributes.size(), 1u);
  EXPECT_EQ(d->GetEntity(ref.attributes[0]).text, "X");
  // The two are the INSERTs B1 and B4; their attributes are reached through the references.
  EXPECT_EQ(d->ModelSpace().entities.size(), 2u);
}

// Counts and sizes in a file never decide how much is allocated or how long a loop runs.
TEST(Extents, UndecodedEntitiesGetTheBoxesOfTheirDecodedShapes) {
  // Extents of an entity not asked for reads its shape alone; once GetEntity kept it, the box
  // comes from the kept record. The two must agree to the bit, for every kind of entity.
  for (const char* name :
       {"r12.dxf", "r2000.dxf", "r2018_binary.dxf", "hatch_pattern.dxf", "utf8.dxf"}) {
    SCOPED_TRACE(name);
    auto fresh = Drawing::Open(Fixture(name));
    auto kept = Drawing::Open(Fixture(name));
    for (EntityId id = 0; id < fresh->EntityCount(); ++id) {
      kept->GetEntity(id);
      // GetEntity must not be called on this drawing before Extents, or both sides would measure a
      // kept entity and the comparison would prove nothing.
      const geometry::Box a = fresh->Extents(id);
      const geometry::Box b = kept->Extents(id);
      // Plain equality is meant here: EXPECT_DOUBLE_EQ would let the last bits differ.
      EXPECT_TRUE(a.minX == b.minX && a.minY == b.minY && a.maxX == b.maxX && a.maxY == b.maxY)
          << "entity " << id << " (" << kept->GetEntity(id).type << ")";
    }
  }
  // A bad number fails the extents as it fails the entity, naming the place.
  auto bad = Drawing::FromBytes(
      dxf::testing::WithEntities({"  0", "LINE", " 62", "red", " 10", "1", " 11", "2"}), "bad.dxf");
  // The bad value is the colour, which a box does not need, yet the extents must fail as well.
  // Loading succeeds, so the error appears only once the entity is read. Extents goes first, while
  // the entity is still undecoded.
  EXPECT_THROW(bad->Extents(0), dxf::DxfError);
  EXPECT_THROW(bad->GetEntity(0), dxf::DxfError);
}

TEST(ResourceLimits, AbsurdCountsAreBoundedByTheTags) {
  using dxf::testing::WithEntities;
  // Each case's text must give the entity under test the handle C1, by which the loop below finds
  // it.
  struct Case {
    const char* label;
    std::string text;
    std::function<void(const Drawing&, EntityId)> check;
  };
  const Case cases[] = {
      {"LWPOLYLINE with a 90 count of 2^31",
       WithEntities({"  0", "LWPOLYLINE", "  5", "C1", " 90", "2147483647", " 70", "0", " 10", "1",
                     " 20", "2", " 10", "3", " 20", "4"}),
       [](const Drawing& d, EntityId id) {
         // Two coordinate pairs follow, so two vertices come out whatever the count claims.
         EXPECT_EQ(std::get<geometry::PolylineShape>(d.GetEntity(id).shape).vertices.size(), 2u);
       }},
      {"HATCH with 91, 93 and 78 counts of 2^31",
       WithEntities({"  0", "HATCH",      "  5", "C1", " 70", "0",          " 91", "2147483647",
                     " 92", "2",          " 72", "0",  " 73", "1",          " 93", "2147483647",
                     " 10", "0",          " 20", "0",  " 10", "5",          " 20", "5",
                     " 78", "2147483647", " 53", "45", " 43", "0",          " 44", "0",
                     " 45", "1",          " 46", "1",  " 79", "2147483647", " 49", "1"}),
       [](const Drawing& d, EntityId id) {
         // The tags hold one polyline path with two points and one pattern line with one dash, and
         // exactly that much may be decoded.
         const auto& h = std::get<geometry::HatchShape>(d.GetEntity(id).shape);
         ASSERT_EQ(h.paths.size(), 1u);
         EXPECT_EQ(h.paths[0].vertices.size(), 2u);
         ASSERT_EQ(h.pattern.size(), 1u);
         EXPECT_EQ(h.pattern[0].dashes.size(), 1u);
       }},
      {"HATCH spline edge with knot and control counts of 2^31",
       WithEntities({"  0", "HATCH", "  5", "C1",         " 70", "1",          " 91",
                     "1",   " 92",   "1",   " 93",        "1",   " 72",        "4",
                     " 94", "3",     " 95", "2147483647", " 96", "2147483647", " 40",
                     "0",   " 10",   "1",   " 20",        "1",   " 97",        "0"}),
       [](const Drawing& d, EntityId id) {
         const auto& h = std::get<geometry::HatchShape>(d.GetEntity(id).shape);
         ASSERT_EQ(h.paths.at(0).edges.size(), 1u);
         EXPECT_EQ(h.paths[0].edges[0].spline.controlPoints.size(), 1u);
       }},
      {"INSERT array of 32767 x 32767 cells",
       WithEntities({"  0", "INSERT", "  5", "C1", "  2", "MISSING", " 70", "32767", " 71", "32767",
                     " 44", "1", " 45", "1"}),
       [](const Drawing& d, EntityId id) { EXPECT_TRUE(d.Extents(id).Empty()); }},
      {"a chain of 10000 XDATA groups",
       [] {
         // The hyperlink sits in the last group, behind 10000 others, so it is found only if the
         // whole chain is read.
         std::string t = "  0\nSECTION\n  2\nENTITIES\n  0\nPOINT\n  5\nC1\n 10\n1\n 20\n1\n";
         for (int k = 0; k < 10000; ++k) t += "1001\nAPP" + std::to_string(k) + "\n1000\nv\n";
         return t + "1001\nPE_URL\n1000\nurl\n  0\nENDSEC\n  0\nEOF\n";
       }(),
       [](const Drawing& d, EntityId id) { EXPECT_EQ(d.GetEntity(id).hyperlink, "url"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto d = Drawing::FromBytes(c.text, "limits.dxf");
    EntityId id = d->FindEntityId(0xC1);
    ASSERT_NE(id, kNoEntity);
    c.check(*d, id);
  }
}

TEST(ResourceLimits, NestedBlocksAreBoundedInDepthAndVisits) {
  // DEEP0 holds DEEP1 ... DEEP99: deeper than kMaxBlockDepth. FAN0 holds two FAN1, each two
  // FAN2 ... 30 levels: 2^30 visits if nothing stopped the walk.
  std::string blocks;
  // Every block sits at the origin and DEEPk's line ends at y = k, so the top of the box tells how
  // deep the extents went.
  for (int k = 0; k < 100; ++k) {
    blocks += "  0\nBLOCK\n  2\nDEEP" + std::to_string(k) + "\n 10\n0\n 20\n0\n";
    blocks += "  0\nLINE\n 10\n0\n 20\n0\n 11\n1\n 21\n" + std::to_string(k) + "\n";
    if (k + 1 < 100)
      blocks += "  0\nINSERT\n  2\nDEEP" + std::to_string(k + 1) + "\n 10\n0\n 20\n0\n";
    blocks += "  0\nENDBLK\n";
  }
  // Each level places the next one at x = 0 and again at x = 1. Taking the second copy at all 30
  // levels puts FAN30's point at x = 30.
  for (int k = 0; k < 30; ++k) {
    blocks += "  0\nBLOCK\n  2\nFAN" + std::to_string(k) + "\n 10\n0\n 20\n0\n";
    for (int copy = 0; copy < 2; ++copy) {
      blocks += "  0\nINSERT\n  2\nFAN" + std::to_string(k + 1) + "\n 10\n" + std::to_string(copy) +
                "\n 20\n0\n";
    }
    blocks += "  0\nENDBLK\n";
  }
  blocks += "  0\nBLOCK\n  2\nFAN30\n 10\n0\n 20\n0\n  0\nPOINT\n 10\n0\n 20\n0\n  0\nENDBLK\n";
  std::string text = "  0\nSECTION\n  2\nBLOCKS\n" + blocks +
                     "  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n"
                     "  0\nINSERT\n  5\nD1\n  2\nDEEP0\n 10\n0\n 20\n0\n"
                     "  0\nINSERT\n  5\nD2\n  2\nFAN0\n 10\n0\n 20\n0\n  0\nENDSEC\n  0\nEOF\n";
  auto d = Drawing::FromBytes(text, "nested.dxf");

  std::vector<std::string> notes;
  int maxDepth = 0;
  d->WalkBlockReference(
      d->FindEntityId(0xD1),
      [&](const Drawing::Visit& v) { maxDepth = std::max(maxDepth, v.depth); }, &notes);
  EXPECT_EQ(maxDepth, kMaxBlockDepth);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("deeper than 64"), std::string::npos);
  geometry::Box deep = d->Extents(d->FindEntityId(0xD1));
  EXPECT_GE(deep.maxY, kMaxBlockDepth - 1);  // lines of the levels within the bound
  // The line of DEEP99 would reach 99, so staying below it shows that the extents stop early too.
  EXPECT_LT(deep.maxY, 99);

  notes.clear();
  std::size_t visits = 0;
  d->WalkBlockReference(
      d->FindEntityId(0xD2), [&](const Drawing::Visit&) { ++visits; }, &notes);
  // The walk uses up its allowance exactly and then ends with a single note, not one for each
  // branch left out.
  EXPECT_EQ(visits, kMaxBlockVisits);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("more than"), std::string::npos);
  // Each block's box is its successor's widened by 1, from 0 for FAN30 to 30 for FAN0. The result
  // is exact although the full walk above is cut off.
  EXPECT_DOUBLE_EQ(d->Extents(d->FindEntityId(0xD2)).maxX, 30);  // block boxes are cached
}

TEST(ResourceLimits, OversizedValuesFailWithTheirPlace) {
  std::string huge = "  0\nSECTION\n  2\nENTITIES\n  0\nTEXT\n  1\n" +
                     std::string(dxf::kMaxTagLength + 1, 'x') + "\n  0\nENDSEC\n  0\nEOF\n";
  try {
    Drawing::FromBytes(huge, "huge.dxf");
    ADD_FAILURE() << "no error";
  } catch (const dxf::DxfError& e) {
    EXPECT_NE(std::string(e.what()).find("huge.dxf, line 8"), std::string::npos) << e.what();
  }
}

TEST_F(EditedDrawing, EntityAddedToAnR12BinaryFileReopens) {
  fs::path copy = dir_ / "r12_binary.dxf";
  fs::copy_file(Fixture("r12_binary.dxf"), copy);
  auto d = Drawing::Open(copy);
  // 1001/1000 are codes above 254: written with the FF escape of 1-byte files.
  d->AddAppId("KORVELIN");
  // Unlike the MTEXT added to the newer files, this entity has no handle, owner or subclass
  // markers. The extended data comes last, headed by the application name registered just before.
  d->AddEntity(
      SpaceKind::kModel,
      {NewTag::String(0, "TEXT"), NewTag::String(8, "FRAME"), NewTag::Real(10, 5),
       NewTag::Real(20, 6), NewTag::Real(30, 0), NewTag::Real(40, 2.5), NewTag::String(1, "added"),
       NewTag::String(1001, "KORVELIN"), NewTag::String(1000, "mark"), NewTag::Integer(1070, 3)});
  d->Save(copy);
  auto again = Drawing::Open(copy);
  // The loop carries on after a match, so the pointer relies on GetEntity leaving entities it
  // returned earlier in place.
  const Entity* text = nullptr;
  for (EntityId id : again->ModelSpace().entities) {
    if (again->GetEntity(id).text == "added") text = &again->GetEntity(id);
  }
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::get<geometry::TextShape>(text->shape).insert.y, 6.0);
  // The saved file must still use one-byte group codes, as the R12 binary form does.
  EXPECT_EQ(again->File().Style().codeWidth, 1);
  // Index 1 of the extended data is the integer 3, after the string "mark" at index 0, so both the
  // order and the type of the values are checked.
  std::string cmd =
      "/usr/bin/python3 -c \"import ezdxf,sys; doc=ezdxf.readfile(sys.argv[1]); "
      "t=[e for e in doc.modelspace() if e.dxftype()=='TEXT' and e.dxf.text=='added']; "
      "sys.exit(0 if t and t[0].get_xdata('KORVELIN')[1]==(1070,3) else 1)\" '" +
      copy.string() + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << "ezdxf did not read the added text of " << copy;
}

}  // namespace
}  // namespace korvelin::engine::drawing
