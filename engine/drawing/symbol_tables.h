// The TABLES section as the drawing uses it: the layers, the text styles' fonts, the names of
// the block records, the *Active viewport (the current view) and the registered application
// names.
//
// Reads the table records once at open; its setters record their changes in the RecordEdits
// they are given and update the typed values at once. It is not the BLOCKS section (block_table.h)
// and keeps no entity. Names compare without regard to ASCII case. One thread, like the Drawing
// that owns it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/drawing/record_edits.h"
#include "engine/drawing/records.h"
#include "engine/drawing/text_styles.h"
#include "engine/dxf/dxf_file.h"
#include "engine/dxf/structure.h"

namespace korvelin::engine::drawing {

class SymbolTables {
 public:
  SymbolTables(const dxf::DxfFile& file, const dxf::Structure& structure)
      : file_(file), structure_(structure) {}

  // Decodes the tables; `folder` (the drawing's) is searched first for the styles' fonts.
  // Returns the largest handle among their records.
  std::uint64_t Load(const std::filesystem::path& folder);

  const std::vector<Layer>& Layers() const { return layers_; }
  const Layer* FindLayer(std::string_view name) const;
  // Whether any layer is frozen or off, kept from the load since nothing changes either flag.
  bool AnyLayerHidden() const { return anyLayerHidden_; }
  // Whether entities on the layer named `name` are hidden (the layer is frozen or off); false
  // for a name without a layer. `lowered` holds the name in lower case while it is looked up, so
  // that a caller testing many entities makes no allocation for each.
  bool LayerHidden(std::string_view name, std::string& lowered) const;
  // Gives decoded texts their styles' fonts.
  const TextStyles& Styles() const { return styles_; }
  // Sets 370 of the layer's record. Throws dxf::DxfError when there is no record.
  void SetLayerLineweight(RecordEdits& edits, std::string_view name, int lineweight);

  // The handle of the BLOCK_RECORD named `name`, 0 when there is none (R12).
  std::uint64_t BlockRecordHandle(std::string_view name) const;
  // The name of the BLOCK_RECORD with `handle`, nullptr when there is none.
  const std::string* BlockRecordName(std::uint64_t handle) const;

  const View& ActiveView() const { return view_; }
  // Sets the *Active center and height (and aspect). Throws dxf::DxfError when there is none.
  void SetActiveView(RecordEdits& edits, Vec2 center, double height, std::optional<double> aspect);

  bool HasAppId(std::string_view name) const;
  // Adds an APPID record for `name` unless present, raising the table's count; `newHandle`
  // gives its handle (not asked for in R12). Returns false when the name was there already.
  // Throws dxf::DxfError when the file has no APPID table.
  bool AddAppId(RecordEdits& edits, std::string_view name,
                const std::function<std::uint64_t()>& newHandle);

 private:
  const dxf::DxfFile& file_;
  const dxf::Structure& structure_;
  std::vector<Layer> layers_;
  std::map<std::string, std::size_t, std::less<>> layerByKey_;
  bool anyLayerHidden_ = false;
  TextStyles styles_;
  std::map<std::uint64_t, std::string> blockRecordNames_;
  std::size_t activeVport_ = dxf::kNoTag;  // record index in the VPORT table
  View view_;
  std::vector<std::string> addedAppIds_;
  std::size_t appIdCountTag_ = dxf::kNoTag;
  std::int64_t appIdCount_ = 0;
};

}  // namespace korvelin::engine::drawing
