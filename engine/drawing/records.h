// The typed records of a drawing: layers, plot settings, layouts, the active view, blocks and
// entities, as the Drawing decodes them from their tags.
//
// These are values the Drawing owns; callers get const references that stay valid until the
// Drawing is destroyed (entities live in a container that never moves them). They say nothing
// of how the tags are written; editing goes through Drawing. One thread, like the Drawing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/geometry/shapes.h"

namespace korvelin::engine::drawing {

using geometry::Vec2;
using geometry::Vec3;

using EntityId = std::uint32_t;
inline constexpr EntityId kNoEntity = static_cast<EntityId>(-1);

// Where a new entity goes: model space or the active paper space.
enum class SpaceKind { kModel, kPaper };

struct Layer {
  std::string name;
  int colour = 7;                // 62, absolute value
  bool off = false;              // 62 < 0
  bool frozen = false;           // 70 & 1
  bool locked = false;           // 70 & 4
  bool plot = true;              // 290; absent = plot
  int lineweight = -3;           // 370: -3 default, -2 by block, -1 by layer, else 1/100 mm
  std::int32_t trueColour = -1;  // 420, -1 when absent
  std::uint64_t handle = 0;
  bool hasRecord = false;  // false for a layer used by entities but without a LAYER record
};

// PLOTSETTINGS values of a LAYOUT (or a PLOTSETTINGS object).
struct PlotSettings {
  std::string pageSetupName;      // 1
  std::string plotterConfig;      // 2
  std::string paperName;          // 4
  std::string viewName;           // 6
  std::string styleSheet;         // 7
  Vec2 windowLowerLeft;           // 48/49
  Vec2 windowUpperRight;          // 140/141
  int flags = 0;                  // 70
  int units = 0;                  // 72
  int rotation = 0;               // 73
  int plotType = 0;               // 74
  int standardScale = 0;          // 75
  double scaleNumerator = 1.0;    // 142
  double scaleDenominator = 1.0;  // 143
};

struct Layout {
  std::string name;  // "Model", "Layout1"
  int tabOrder = 0;  // 71
  std::uint64_t handle = 0;
  std::uint64_t blockRecordHandle = 0;  // the final 330
  std::string blockName;                // "*Model_Space", "*Paper_Space", "*Paper_Space0"
  PlotSettings plot;
};

// VPORT *Active: the current view.
struct View {
  Vec2 center;          // 12/22
  double height = 1.0;  // 40
  double aspect = 1.0;  // 41
};

struct Entity {
  std::string type;        // DXF type ("TEXT")
  std::string objectName;  // as the CAD host reports it ("AcDbText")
  std::uint64_t handle = 0;
  std::uint64_t owner = 0;
  std::string layer = "0";
  int colour = 256;              // 62: 0 by block, 256 by layer
  std::int32_t trueColour = -1;  // 420, -1 when absent
  int lineweight = -1;           // 370; absent = by layer
  bool paperSpace = false;       // 67 1
  bool hasText = false;
  std::string text;  // 1 (MTEXT: 3 chunks + 1), UTF-8, format codes kept
  bool hasInsertionPoint = false;
  // 10, as the file has it: in the object coordinate system for the types that have one
  // (INSERT, TEXT, CIRCLE, ...); geometry::ObjectPointToWorld with `extrusion` gives the world
  // point.
  Vec3 insertionPoint;
  Vec3 extrusion{0.0, 0.0, 1.0};  // 210
  std::string hyperlink;          // first 1000 after 1001 PE_URL, empty when none
  // A PE_URL with its address, even an empty one: a hyperlink may have only a named location.
  bool hasHyperlink = false;
  geometry::Shape shape;
  std::vector<EntityId> attributes;  // ATTRIB followers of an INSERT
  bool added = false;                // made by this session, not read from the file
};

// A block definition: BLOCK record, its entities, its base point.
struct BlockDef {
  std::string name;
  Vec3 basePoint;                  // 10
  int flags = 0;                   // 70 (1 anonymous, 4 xref ...)
  std::uint64_t recordHandle = 0;  // its BLOCK_RECORD, 0 in R12
  std::vector<EntityId> entities;
};

// Entities of one space in drawing order.
struct Space {
  std::string blockName;  // "*Model_Space", "*Paper_Space", "*Paper_Space0" ...
  std::uint64_t recordHandle = 0;
  std::vector<EntityId> entities;
};

}  // namespace korvelin::engine::drawing
