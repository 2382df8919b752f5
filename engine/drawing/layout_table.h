// The layouts of a drawing (LAYOUT objects) with their plot settings, and which one is active.
//
// Read once at open, each with the name of its block from the block records; a plot settings
// change is recorded in the RecordEdits it is given and applied to the typed values at once.
// R12 files have no layouts. Names compare without regard to ASCII case. One thread, like the
// Drawing that owns it.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/drawing/record_edits.h"
#include "engine/drawing/records.h"
#include "engine/drawing/symbol_tables.h"
#include "engine/dxf/dxf_file.h"
#include "engine/dxf/structure.h"

namespace korvelin::engine::drawing {

// The plot settings a layout change sets; each absent one stays.
struct PlotSettingsChange {
  std::optional<Vec2> windowLowerLeft;
  std::optional<Vec2> windowUpperRight;
  std::optional<std::string> plotterConfig;
  std::optional<int> plotType;
};

class LayoutTable {
 public:
  LayoutTable(const dxf::DxfFile& file, const dxf::Structure& structure)
      : file_(file), structure_(structure) {}

  // Decodes the LAYOUT objects; `tables` names their blocks.
  void Load(const SymbolTables& tables);

  // In file order.
  const std::vector<Layout>& All() const { return layouts_; }
  const Layout* Find(std::string_view name) const;
  // "Model" when `tileMode`, else the layout on *Paper_Space.
  const Layout* Active(bool tileMode) const;

  // Throws dxf::DxfError when there is no such layout or it has no plot settings.
  void SetPlotSettings(RecordEdits& edits, std::string_view layoutName,
                       const PlotSettingsChange& change);

 private:
  const dxf::DxfFile& file_;
  const dxf::Structure& structure_;
  std::vector<Layout> layouts_;
  std::map<std::string, std::size_t> byKey_;
  std::vector<std::size_t> objects_;  // object index per layout
};

}  // namespace korvelin::engine::drawing
