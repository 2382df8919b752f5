// One small snippet per entity type, in its R12 and R2000+ forms where they differ: the decoded
// record (host object name, shape kind), its extents and its tessellation checked together, so
// an entity type that loses its decoder, its extents or its strokes shows here.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "engine/drawing/drawing.h"
#include "engine/geometry/tessellate.h"

namespace korvelin::engine::drawing {
namespace {

using geometry::Box;

// "0 LINE|8 0|10 1" -> the code and value lines of those tags.
std::string Tags(std::string_view compact) {
  // Each piece between bars becomes two lines: "0 LINE|8 0" gives "0", "LINE", "8", "0". Only the
  // first space splits a piece, so a value may hold spaces ("101 Embedded Object"), but no value
  // can hold a bar.
  std::string out;
  while (!compact.empty()) {
    std::size_t bar = compact.find('|');
    std::string_view tag = compact.substr(0, bar);
    std::size_t space = tag.find(' ');
    out.append(tag.substr(0, space)).append("\n");
    // A piece without a space still writes an empty value line, because the reader takes lines in
    // pairs and one missing line would shift every later code into a value.
    out.append(space == std::string_view::npos ? "" : tag.substr(space + 1)).append("\n");
    // One trailing bar just ends the loop, but two bars in a row leave an empty piece, written as
    // a blank code and a blank value.
    compact = bar == std::string_view::npos ? std::string_view() : compact.substr(bar + 1);
  }
  return out;
}

// A drawing of `version` ("AC1009", "AC1015") with one block "B" (a line from 0,0 to 1,1), one
// dimension block "*D0" (a line from 0,0 to 3,0) and `entities`.
std::string DrawingWith(std::string_view version, std::string_view entities) {
  // Any version other than "AC1009" takes the R2000 form. Only the header of block "B" differs
  // between the two; its line and the whole of "*D0" are written alike for both.
  const bool r12 = version == "AC1009";
  std::string block = r12 ? "0 BLOCK|8 0|2 B|70 0|10 0|20 0|30 0|"
                          : "0 BLOCK|5 20|330 1F|100 AcDbEntity|8 0|100 AcDbBlockBegin|2 B|70 0|"
                            "10 0|20 0|30 0|";
  // `block` brings its own closing bar, while `entities` gets one added after it. Entity strings
  // must therefore not end in a bar, or a blank pair would land in the section.
  return Tags("0 SECTION|2 HEADER|9 $ACADVER|1 " + std::string(version) +
              "|0 ENDSEC|0 SECTION|2 BLOCKS|" + block +
              "0 LINE|8 0|10 0|20 0|30 0|11 1|21 1|31 0|0 ENDBLK|8 0|"
              "0 BLOCK|8 0|2 *D0|70 1|10 0|20 0|30 0|0 LINE|8 0|10 0|20 0|11 3|21 0|0 ENDBLK|8 0|"
              "0 ENDSEC|0 SECTION|2 ENTITIES|" +
              std::string(entities) + "|0 ENDSEC|0 EOF");
}

// Each instantiation is an ordinary function, so a table row can name the shape alternative it
// expects through a plain function pointer.
template <class T>
bool Holds(const geometry::Shape& s) {
  return std::holds_alternative<T>(s);
}

// One row of the table. The strings are literals, so the pointers stay valid for the whole run.
// `objectName` is compared with both the name read from the tags and the decoded one.
struct Snippet {
  const char* name;
  const char* version;
  const char* entity;  // compact tags of the entity (and its followers)
  const char* objectName;
  bool (*kind)(const geometry::Shape&);
  // An engaged but empty Box{} is not the same as nullopt: the first demands empty extents, the
  // second demands extents that are not empty.
  std::optional<Box> box;     // exact extents; nullopt: only "not empty" (text, font-dependent)
  std::size_t polylines = 0;  // tessellation: stroked polylines
  std::size_t filled = 0;     // tessellation: filled rings
};

// Grows a default box by two corners, so a row can give its extents as minimum and maximum in one
// expression.
Box B(double minX, double minY, double maxX, double maxY) {
  Box b;
  b.Extend(minX, minY);
  b.Extend(maxX, maxY);
  return b;
}

// Boxes are worked out by hand. The array insert repeats the 1 by 1 block in 2 columns 5 apart and
// 3 rows 4 apart from 10,10, so it ends at x = 10 + 5 + 1 = 16 and y = 10 + 2 * 4 + 1 = 19. The
// wide polyline of width 2 reaches 1 to either side of its axis and counts as a filled ring, not a
// stroke. The image is 10 by 4 pixels of 0.5, so 5 by 2. Inserts and dimensions expect no strokes,
// though their extents cover the block.
const Snippet kSnippets[] = {
    {"line r12", "AC1009", "0 LINE|8 0|10 1|20 2|30 0|11 4|21 6|31 0", "AcDbLine",
     Holds<geometry::LineShape>, B(1, 2, 4, 6), 1, 0},
    {"line r2000", "AC1015",
     "0 LINE|5 30|330 1F|100 AcDbEntity|8 0|100 AcDbLine|10 1|20 2|30 0|11 4|21 6|31 0", "AcDbLine",
     Holds<geometry::LineShape>, B(1, 2, 4, 6), 1, 0},
    {"point", "AC1015", "0 POINT|5 30|100 AcDbEntity|8 0|100 AcDbPoint|10 3|20 4|30 0", "AcDbPoint",
     Holds<geometry::PointShape>, B(3, 4, 3, 4), 1, 0},
    {"circle", "AC1015", "0 CIRCLE|5 30|100 AcDbEntity|8 0|100 AcDbCircle|10 0|20 0|30 0|40 2",
     "AcDbCircle", Holds<geometry::CircleShape>, B(-2, -2, 2, 2), 1, 0},
    {"arc", "AC1009", "0 ARC|8 0|10 0|20 0|30 0|40 1|50 0|51 90", "AcDbArc",
     Holds<geometry::ArcShape>, B(0, 0, 1, 1), 1, 0},
    {"ellipse", "AC1015",
     "0 ELLIPSE|5 30|100 AcDbEntity|8 0|100 AcDbEllipse|10 0|20 0|30 0|11 2|21 0|31 0|40 0.5|"
     "41 0|42 6.283185307179586",
     "AcDbEllipse", Holds<geometry::EllipseShape>, B(-2, -1, 2, 1), 1, 0},
    {"lwpolyline", "AC1015",
     "0 LWPOLYLINE|5 30|100 AcDbEntity|8 0|100 AcDbPolyline|90 3|70 1|10 0|20 0|10 2|20 0|10 2|"
     "20 1",
     "AcDbPolyline", Holds<geometry::PolylineShape>, B(0, 0, 2, 1), 1, 0},
    {"wide lwpolyline", "AC1015",
     "0 LWPOLYLINE|5 30|100 AcDbEntity|8 0|100 AcDbPolyline|90 2|70 0|43 2|10 0|20 0|10 4|20 0",
     "AcDbPolyline", Holds<geometry::PolylineShape>, B(0, -1, 4, 1), 0, 1},
    {"polyline r12", "AC1009",
     "0 POLYLINE|8 0|66 1|10 0|20 0|30 0|70 1|0 VERTEX|8 0|10 0|20 0|30 0|0 VERTEX|8 0|10 3|20 0|"
     "30 0|0 VERTEX|8 0|10 3|20 2|30 0|0 SEQEND|8 0",
     "AcDb2dPolyline", Holds<geometry::PolylineShape>, B(0, 0, 3, 2), 1, 0},
    {"3d polyline r2000", "AC1015",
     "0 POLYLINE|5 30|100 AcDbEntity|8 0|100 AcDb3dPolyline|66 1|10 0|20 0|30 0|70 8|0 VERTEX|5 31|"
     "100 AcDbEntity|8 0|100 AcDbVertex|100 AcDb3dPolylineVertex|10 0|20 0|30 5|70 32|0 VERTEX|"
     "5 32|100 AcDbEntity|8 0|100 AcDbVertex|100 AcDb3dPolylineVertex|10 3|20 1|30 5|70 32|"
     "0 SEQEND|5 33|100 AcDbEntity|8 0",
     "AcDb3dPolyline", Holds<geometry::PolylineShape>, B(0, 0, 3, 1), 1, 0},
    {"spline", "AC1015",
     "0 SPLINE|5 30|100 AcDbEntity|8 0|100 AcDbSpline|70 8|71 1|72 4|73 2|74 0|40 0|40 0|40 1|"
     "40 1|10 0|20 0|30 0|10 5|20 5|30 0",
     "AcDbSpline", Holds<geometry::SplineShape>, B(0, 0, 5, 5), 1, 0},
    {"solid", "AC1009", "0 SOLID|8 0|10 0|20 0|30 0|11 1|21 0|31 0|12 0|22 1|32 0|13 1|23 1|33 0",
     "AcDbSolid", Holds<geometry::SolidShape>, B(0, 0, 1, 1), 0, 1},
    {"trace", "AC1009", "0 TRACE|8 0|10 0|20 0|30 0|11 2|21 0|31 0|12 0|22 1|32 0|13 2|23 1|33 0",
     "AcDbTrace", Holds<geometry::SolidShape>, B(0, 0, 2, 1), 0, 1},
    {"3dface", "AC1009", "0 3DFACE|8 0|10 0|20 0|30 0|11 1|21 0|31 0|12 1|22 1|32 0|13 0|23 1|33 0",
     "AcDbFace", Holds<geometry::PolylineShape>, B(0, 0, 1, 1), 1, 0},
    {"solid hatch", "AC1015",
     "0 HATCH|5 30|100 AcDbEntity|8 0|100 AcDbHatch|10 0|20 0|30 0|210 0|220 0|230 1|2 SOLID|"
     "70 1|71 0|91 1|92 2|72 0|73 1|93 4|10 0|20 0|10 2|20 0|10 2|20 2|10 0|20 2|97 0|75 0|76 1|"
     "98 0",
     "AcDbHatch", Holds<geometry::HatchShape>, B(0, 0, 2, 2), 0, 1},
    {"text r12", "AC1009", "0 TEXT|8 0|10 1|20 1|30 0|40 2|1 AB", "AcDbText",
     Holds<geometry::TextShape>, std::nullopt, 0, 0},
    {"text r2000", "AC1015",
     "0 TEXT|5 30|100 AcDbEntity|8 0|100 AcDbText|10 1|20 1|30 0|40 2|1 AB|100 AcDbText",
     "AcDbText", Holds<geometry::TextShape>, std::nullopt, 0, 0},
    {"attdef", "AC1015",
     "0 ATTDEF|5 30|100 AcDbEntity|8 0|100 AcDbText|10 1|20 1|30 0|40 2|1 AB|"
     "100 AcDbAttributeDefinition|3 Prompt|2 TAG|70 0",
     "AcDbAttributeDefinition", Holds<geometry::TextShape>, std::nullopt, 0, 0},
    {"mtext", "AC1015",
     "0 MTEXT|5 30|100 AcDbEntity|8 0|100 AcDbMText|10 1|20 1|30 0|40 2|41 10|71 1|1 AB",
     "AcDbMText", Holds<geometry::MTextShape>, std::nullopt, 0, 0},
    {"image", "AC1015",
     "0 IMAGE|5 30|100 AcDbEntity|8 0|100 AcDbRasterImage|90 0|10 0|20 0|30 0|11 0.5|21 0|31 0|"
     "12 0|22 0.5|32 0|13 10|23 4",
     "AcDbRasterImage", Holds<geometry::ImageShape>, B(0, 0, 5, 2), 0, 0},
    {"insert r12", "AC1009", "0 INSERT|8 0|2 B|10 10|20 10|30 0|41 2|42 2|43 1",
     "AcDbBlockReference", Holds<geometry::InsertShape>, B(10, 10, 12, 12), 0, 0},
    {"insert with attribute r2000", "AC1015",
     "0 INSERT|5 30|100 AcDbEntity|8 0|100 AcDbBlockReference|66 1|2 B|10 10|20 10|30 0|0 ATTRIB|"
     "5 31|100 AcDbEntity|8 0|100 AcDbText|10 20|20 20|30 0|40 1|1 V|100 AcDbAttribute|2 T|70 0|"
     "0 SEQEND|5 32|100 AcDbEntity|8 0",
     "AcDbBlockReference", Holds<geometry::InsertShape>, std::nullopt, 0, 0},
    {"array insert", "AC1015",
     "0 INSERT|5 30|100 AcDbEntity|8 0|100 AcDbMInsertBlock|2 B|10 10|20 10|30 0|70 2|71 3|44 5|"
     "45 4",
     "AcDbMInsertBlock", Holds<geometry::InsertShape>, B(10, 10, 16, 19), 0, 0},
    {"rotated dimension", "AC1015",
     "0 DIMENSION|5 30|100 AcDbEntity|8 0|100 AcDbDimension|2 *D0|10 3|20 0|30 0|70 32|"
     "100 AcDbAlignedDimension|13 0|23 0|14 3|24 0|100 AcDbRotatedDimension",
     "AcDbRotatedDimension", Holds<geometry::InsertShape>, B(0, 0, 3, 0), 0, 0},
    {"aligned dimension r12", "AC1009", "0 DIMENSION|8 0|2 *D0|10 3|20 0|30 0|70 1",
     "AcDbAlignedDimension", Holds<geometry::InsertShape>, B(0, 0, 3, 0), 0, 0},
    {"viewport", "AC1015", "0 VIEWPORT|5 30|100 AcDbEntity|8 0|100 AcDbViewport|10 0|20 0|30 0",
     "AcDbViewport", Holds<std::monostate>, Box{}, 0, 0},
    {"type without a decoder", "AC1015", "0 WIPEOUT|5 30|100 AcDbEntity|8 0|10 0|20 0|30 0",
     "AcDbWipeout", Holds<std::monostate>, Box{}, 0, 0},
};

// Finds a row by its text and returns a reference into the static table, so it never dangles. The
// first match wins, so names should stay unique. Renaming a row that another test asks for makes
// that test fail by the exception.
const Snippet& Named(std::string_view name) {
  for (const Snippet& c : kSnippets) {
    if (name == c.name) return c;
  }
  throw std::invalid_argument("no snippet " + std::string(name));
}

// Builds a separate drawing per row and runs it through tag reading, decoding, extents and
// tessellation. The EXPECT checks let the remaining rows run after a mismatch, and the trace names
// the row that failed.
TEST(EntitySnippets, DecodeMeasureAndTessellateEveryEntityType) {
  for (const Snippet& c : kSnippets) {
    SCOPED_TRACE(c.name);
    auto d = Drawing::FromBytes(DrawingWith(c.version, c.entity), std::string(c.name) + ".dxf");
    // This has to be an ASSERT: front() on an empty container is undefined. A failure here ends
    // the test, so later rows are not tried.
    ASSERT_FALSE(d->ModelSpace().entities.empty());
    const EntityId id = d->ModelSpace().entities.front();
    // The name and text read from the tags, before the entity is decoded, are the decoded ones.
    const std::string nameFromTags = d->EntityObjectName(id);
    const std::optional<std::string> textFromTags = d->EntityText(id);
    // Decoding comes after both tag reads; done earlier, the comparison would no longer show that
    // the tags alone are enough.
    const Entity& e = d->GetEntity(id);
    EXPECT_EQ(e.objectName, c.objectName);
    EXPECT_EQ(nameFromTags, e.objectName);
    // `hasText` keeps an entity without text (nullopt) apart from a text entity whose string is
    // empty. The explicit optional is needed because a string and nullopt have no common type for
    // the conditional.
    EXPECT_EQ(textFromTags, e.hasText ? std::optional<std::string>(e.text) : std::nullopt);
    EXPECT_TRUE(c.kind(e.shape)) << "shape kind index " << e.shape.index();

    // Extents are asked of the drawing by id, since the box of an insert or dimension comes from a
    // block that its shape alone does not contain.
    const Box box = d->Extents(id);
    if (c.box) {
      // Emptiness must agree first; corners are compared only when a box is expected, as those of
      // an empty one mean nothing.
      EXPECT_EQ(box.Empty(), c.box->Empty());
      if (!c.box->Empty()) {
        EXPECT_NEAR(box.minX, c.box->minX, 1e-6);
        EXPECT_NEAR(box.minY, c.box->minY, 1e-6);
        EXPECT_NEAR(box.maxX, c.box->maxX, 1e-6);
        EXPECT_NEAR(box.maxY, c.box->maxY, 1e-6);
      }
    } else {
      EXPECT_FALSE(box.Empty());
    }

    // Only the shape is passed, so block contents add nothing here. The counts are of whole
    // polylines and rings: a circle is one polyline however many points it gets.
    const geometry::Tessellation t = geometry::Tessellate(e.shape, 0.01);
    EXPECT_EQ(t.polylines.size(), c.polylines);
    EXPECT_EQ(t.filled.size(), c.filled);
  }
}

// Covers what the table can only check as "not empty": where glyphs lie depends on the font, so
// positions are tested by bounds rather than exact corners.
TEST(EntitySnippets, AttributesAndTextsKeepTheirPlaces) {
  // The insert's box holds its attribute (at 20,20) besides its block (10,10 .. 11,11); a text
  // starts at its insertion point whichever form it is written in.
  auto insert = Drawing::FromBytes(
      DrawingWith("AC1015", Named("insert with attribute r2000").entity), "attrib.dxf");
  const EntityId refId = insert->ModelSpace().entities.front();
  const Entity& ref = insert->GetEntity(refId);
  // The size must hold before attributes[0] is read below.
  ASSERT_EQ(ref.attributes.size(), 1u);
  // Attributes are held as entity ids and resolved through the same drawing. `ref` is read again
  // after this GetEntity call, so a returned reference has to survive later ones.
  EXPECT_EQ(insert->GetEntity(ref.attributes[0]).objectName, "AcDbAttribute");
  EXPECT_EQ(insert->GetEntity(ref.attributes[0]).text, "V");
  const Box box = insert->Extents(refId);
  EXPECT_NEAR(box.minX, 10, 1e-9);
  EXPECT_NEAR(box.minY, 10, 1e-9);
  // The block alone would end at 11, so a maximum beyond 20 can come only from the attribute's
  // glyphs.
  EXPECT_GT(box.maxX, 20);
  EXPECT_GT(box.maxY, 20);

  for (const char* version : {"AC1009", "AC1015"}) {
    SCOPED_TRACE(version);
    auto text = Drawing::FromBytes(
        DrawingWith(version,
                    Named(version == std::string("AC1009") ? "text r12" : "text r2000").entity),
        "text.dxf");
    const EntityId id = text->ModelSpace().entities.front();
    const Entity& e = text->GetEntity(id);
    EXPECT_EQ(e.text, "AB");
    // std::get throws if the entity decoded to another shape kind, which fails the test.
    const auto& shape = std::get<geometry::TextShape>(e.shape);
    EXPECT_DOUBLE_EQ(shape.height, 2);
    const Box b = text->Extents(id);
    // The box is the ink of the glyphs: that of "A" starts just right of the insertion point.
    EXPECT_GT(b.minX, 1);
    // The insertion point is at x = 1 and the height is 2, so the gap before the ink may be at
    // most a tenth of the height.
    EXPECT_LT(b.minX, 1.2);
    EXPECT_GT(b.maxX, 1);
  }
}

// Checks each reading against a fixed expectation, not just against the other, so both going wrong
// in the same way would still show.
TEST(EntitySnippets, NamesAndTextsReadFromTagsAreTheDecodedOnes) {
  // Spellings that the type's bytes alone do not settle (an escape, lower case, a type unknown
  // to the registry) and texts whose tags stop early (an embedded object, XDATA).
  struct Case {
    const char* name;
    const char* entity;
    const char* objectName;
    // nullopt means the entity carries no text at all; "" means it is a text entity with nothing
    // to show.
    std::optional<std::string> text;
  };
  // The escape U+0054 is "T", so the first type reads as TEXT. Type names are case-sensitive:
  // "text" is unknown, gets its spelling appended to "AcDb" and has no text. In the MTEXT, the
  // chunks AB and CD count, XX after the 101 tag does not, and the closing EF still does. A 1 tag
  // after the 1001 tag belongs to the XDATA, so that text stays empty.
  const Case cases[] = {
      {"escaped type", "0 \\U+0054EXT|5 30|100 AcDbEntity|8 0|10 1|20 1|40 2|1 AB", "AcDbText",
       "AB"},
      {"lower-case type", "0 text|5 30|100 AcDbEntity|8 0|10 1|20 1|40 2|1 AB", "AcDbtext",
       std::nullopt},
      {"unknown type", "0 ACAD_PROXY_ENTITY|5 30|100 AcDbEntity|8 0", "AcDbAcadProxyEntity",
       std::nullopt},
      {"mtext chunks, embedded object",
       "0 MTEXT|5 30|100 AcDbEntity|8 0|10 1|20 1|40 2|3 AB|3 CD|101 Embedded Object|3 XX|1 EF",
       "AcDbMText", "ABCDEF"},
      {"text after xdata", "0 TEXT|5 30|100 AcDbEntity|8 0|10 1|20 1|40 2|1001 APP|1000 X|1 AB",
       "AcDbText", ""},
      {"text without 1", "0 TEXT|5 30|100 AcDbEntity|8 0|10 1|20 1|40 2", "AcDbText", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = Drawing::FromBytes(DrawingWith("AC1015", c.entity), "case.dxf");
    const EntityId id = d->ModelSpace().entities.front();
    // Both tag readings again run before GetEntity, so they are tested on an entity that this test
    // has not yet decoded.
    EXPECT_EQ(d->EntityObjectName(id), c.objectName);
    EXPECT_EQ(d->EntityText(id), c.text);
    const Entity& e = d->GetEntity(id);
    EXPECT_EQ(e.objectName, c.objectName);
    EXPECT_EQ(e.hasText ? std::optional<std::string>(e.text) : std::nullopt, c.text);
  }
}

}  // namespace
}  // namespace korvelin::engine::drawing
