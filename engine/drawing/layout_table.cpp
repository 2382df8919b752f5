/*
 * Keeps the drawing's LAYOUT objects as typed values and sends plot settings changes back to the
 * objects they came from. Load fills three containers that share one index: layouts_ holds the
 * values, objects_ the position of each source object, and byKey_ maps a lower-case name to that
 * index. SetPlotSettings follows the index both ways, so the recorded edit and the typed value
 * stay in step. Load has to run before the lookups can find anything.
 */
#include "engine/drawing/layout_table.h"

#include "core/ascii_case.h"
#include "engine/drawing/record_decoders.h"
#include "engine/drawing/record_fields.h"
#include "engine/dxf/dxf_error.h"

namespace korvelin::engine::drawing {

using dxf::DxfError;
using dxf::NewTag;
using dxf::Record;

void LayoutTable::Load(const SymbolTables& tables) {
  for (std::size_t k = 0; k < structure_.Objects().size(); ++k) {
    const Record& r = structure_.Objects()[k];
    if (r.type != "LAYOUT") continue;
    Layout layout = DecodeLayout(file_, r);
    // A handle with no block record leaves blockName as DecodeLayout set it.
    if (const std::string* name = tables.BlockRecordName(layout.blockRecordHandle)) {
      layout.blockName = *name;
    }
    // layouts_.size() is the index this layout is about to get, so this must come before the
    // push_back, which also moves the name away. emplace keeps the first of two names that differ
    // only in case; the later one is still in layouts_ but Find does not return it.
    byKey_.emplace(ToLowerAscii(layout.name), layouts_.size());
    objects_.push_back(k);
    layouts_.push_back(std::move(layout));
  }
}

const Layout* LayoutTable::Find(std::string_view name) const {
  auto it = byKey_.find(ToLowerAscii(name));
  return it == byKey_.end() ? nullptr : &layouts_[it->second];
}

const Layout* LayoutTable::Active(bool tileMode) const {
  if (tileMode) return Find("Model");
  for (const Layout& l : layouts_) {
    // The whole name has to match, so a layout on "*Paper_Space0" is not taken as the active one.
    if (EqualsNoCase(l.blockName, "*Paper_Space")) return &l;
  }
  return nullptr;
}

void LayoutTable::SetPlotSettings(RecordEdits& edits, std::string_view layoutName,
                                  const PlotSettingsChange& change) {
  auto it = byKey_.find(ToLowerAscii(layoutName));
  if (it == byKey_.end()) {
    throw DxfError("drawing " + file_.Name() + " has no layout \"" + std::string(layoutName) +
                   "\"");
  }
  // Other objects stand between layouts, so the index is translated: with objects DICTIONARY,
  // LAYOUT, LAYOUT, objects_ is {1, 2} and layout 1 is object 2.
  const Record& r = structure_.Objects()[objects_[it->second]];
  const dxf::TagRange plotFields = PlotSettingsFields(file_, r);
  // Both checks come before the first edit, so a throw leaves edits and the typed values as they
  // were.
  if (plotFields.begin == dxf::kNoTag) {
    throw DxfError("layout \"" + std::string(layoutName) + "\" has no plot settings (" +
                   file_.Where(r.tags.begin) + ")");
  }
  namespace pf = plot_settings_fields;
  auto set = [&](NewTag tag) {
    // Limited to the plot settings part because a LAYOUT uses some group codes again in its own
    // part, where the same code means another field.
    edits.SetField(file_, {plotFields.begin + 1, plotFields.end}, plotFields.begin, std::move(tag));
  };
  PlotSettings& p = layouts_[it->second].plot;
  if (change.plotterConfig) {
    set(pf::kPlotterConfig.Tag(*change.plotterConfig));
    p.plotterConfig = *change.plotterConfig;
  }
  if (change.windowLowerLeft) {
    set(pf::kWindowLowerLeftX.Tag(change.windowLowerLeft->x));
    set(pf::kWindowLowerLeftY.Tag(change.windowLowerLeft->y));
    p.windowLowerLeft = *change.windowLowerLeft;
  }
  if (change.windowUpperRight) {
    set(pf::kWindowUpperRightX.Tag(change.windowUpperRight->x));
    set(pf::kWindowUpperRightY.Tag(change.windowUpperRight->y));
    p.windowUpperRight = *change.windowUpperRight;
  }
  if (change.plotType) {
    set(pf::kPlotType.Tag(*change.plotType));
    p.plotType = *change.plotType;
  }
}

}  // namespace korvelin::engine::drawing
