/*
 * Holds the typed copy of the symbol tables and records changes to them. Load runs first and fills
 * the layers, names and indexes the other methods search; a setter then records its change in
 * RecordEdits and updates the member copy, so later reads agree. The file and structure are const
 * references that the setters leave alone, which is why application names added in the session are
 * held apart.
 */
#include "engine/drawing/symbol_tables.h"

#include <algorithm>

#include "core/ascii_case.h"
#include "engine/drawing/new_records.h"
#include "engine/drawing/record_decoders.h"
#include "engine/drawing/record_fields.h"
#include "engine/dxf/dxf_error.h"

namespace korvelin::engine::drawing {

using dxf::DxfError;
using dxf::NewTag;
using dxf::Record;

std::uint64_t SymbolTables::Load(const std::filesystem::path& folder) {
  styles_.Read(file_, structure_, folder);
  std::uint64_t maxHandle = 0;
  for (const dxf::Table& t : structure_.Tables()) {
    // Table heads have handles as well, so they count towards the maximum along with the records.
    maxHandle = std::max(maxHandle, t.head.handle);
    for (const Record& r : t.records) {
      maxHandle = std::max(maxHandle, r.handle);
      if (t.name == "LAYER") {
        Layer layer = DecodeLayer(file_, r);
        // size() is the index the layer gets on the push below. Each LAYER record is pushed, even
        // one with a repeated name, so it is also the record's index in the table, which
        // SetLayerLineweight relies on. Of equal names emplace keeps the first.
        layerByKey_.emplace(ToLowerAscii(layer.name), layers_.size());
        anyLayerHidden_ = anyLayerHidden_ || layer.frozen || layer.off;
        layers_.push_back(std::move(layer));
      } else if (t.name == "BLOCK_RECORD") {
        if (std::size_t n = dxf::FindCode(file_, r.tags, block_fields::kName.code);
            n != dxf::kNoTag) {
          blockRecordNames_[r.handle] = block_fields::kName.At(file_, n);
        }
      } else if (t.name == "VPORT" && activeVport_ == dxf::kNoTag) {
        // A drawing with split viewports has several *Active records; the first one is used both
        // for reading and for editing.
        std::size_t n = dxf::FindCode(file_, r.tags, vport_fields::kName.code);
        if (n != dxf::kNoTag && EqualsNoCase(vport_fields::kName.At(file_, n), "*Active")) {
          activeVport_ = static_cast<std::size_t>(&r - t.records.data());
          view_ = DecodeView(file_, r);
        }
      }
    }
    if (t.name == "APPID") {
      std::size_t c = dxf::FindCode(file_, t.head.tags, table_fields::kCount.code);
      if (c != dxf::kNoTag) {
        appIdCountTag_ = c;
        appIdCount_ = table_fields::kCount.At(file_, c);
      }
    }
  }
  return maxHandle;
}

const Layer* SymbolTables::FindLayer(std::string_view name) const {
  auto it = layerByKey_.find(ToLowerAscii(name));
  return it == layerByKey_.end() ? nullptr : &layers_[it->second];
}

bool SymbolTables::LayerHidden(std::string_view name, std::string& lowered) const {
  if (!anyLayerHidden_) return false;
  AssignLowerAscii(lowered, name);
  auto it = layerByKey_.find(std::string_view(lowered));
  if (it == layerByKey_.end()) return false;
  const Layer& layer = layers_[it->second];
  return layer.frozen || layer.off;
}

void SymbolTables::SetLayerLineweight(RecordEdits& edits, std::string_view name, int lineweight) {
  auto it = layerByKey_.find(ToLowerAscii(name));
  if (it == layerByKey_.end()) {
    throw DxfError("drawing " + file_.Name() + " has no layer record \"" + std::string(name) +
                   "\"");
  }
  // Not null here: the name was found, and the keys come only from a LAYER table.
  const dxf::Table* table = structure_.FindTable("LAYER");
  const Record& r = table->records[it->second];
  // Range and position both end before the XDATA: with tags from 100 and XDATA from 110, the range
  // is 100 to 110 and the position 109.
  edits.SetField(file_, {r.tags.begin, r.xdataBegin}, r.xdataBegin - 1,
                 layer_fields::kLineweight.Tag(lineweight));
  layers_[it->second].lineweight = lineweight;
}

std::uint64_t SymbolTables::BlockRecordHandle(std::string_view name) const {
  // Goes through the records in order of handle, so of equal names the lowest handle wins.
  for (const auto& [handle, recordName] : blockRecordNames_) {
    if (EqualsNoCase(recordName, name)) return handle;
  }
  return 0;
}

const std::string* SymbolTables::BlockRecordName(std::uint64_t handle) const {
  auto it = blockRecordNames_.find(handle);
  return it == blockRecordNames_.end() ? nullptr : &it->second;
}

void SymbolTables::SetActiveView(RecordEdits& edits, Vec2 center, double height,
                                 std::optional<double> aspect) {
  const dxf::Table* table = structure_.FindTable("VPORT");
  if (table == nullptr || activeVport_ == dxf::kNoTag) {
    throw DxfError("drawing " + file_.Name() + " has no *Active viewport");
  }
  const Record& r = table->records[activeVport_];
  namespace vf = vport_fields;
  // The range leaves out the record type tag at the front and the XDATA at the end.
  auto set = [&](NewTag tag) {
    edits.SetField(file_, {r.tags.begin + 1, r.xdataBegin}, r.xdataBegin - 1, std::move(tag));
  };
  set(NewTag::Real(vf::kCenter.code, center.x));
  set(NewTag::Real(vf::kCenter.YCode(), center.y));
  set(vf::kHeight.Tag(height));
  view_.center = center;
  view_.height = height;
  // Without an aspect both the 41 tag and view_.aspect stay as they were.
  if (aspect) {
    set(vf::kAspect.Tag(*aspect));
    view_.aspect = *aspect;
  }
}

bool SymbolTables::HasAppId(std::string_view name) const {
  if (const dxf::Table* t = structure_.FindTable("APPID")) {
    for (const Record& r : t->records) {
      std::size_t i = dxf::FindCode(file_, r.tags, appid_fields::kName.code);
      if (i != dxf::kNoTag && EqualsNoCase(appid_fields::kName.At(file_, i), name)) return true;
    }
  }
  return std::any_of(addedAppIds_.begin(), addedAppIds_.end(),
                     [&](const std::string& n) { return EqualsNoCase(n, name); });
}

bool SymbolTables::AddAppId(RecordEdits& edits, std::string_view name,
                            const std::function<std::uint64_t()>& newHandle) {
  // The duplicate and missing-table checks come before newHandle is called, so a refused add uses
  // up no handle.
  if (HasAppId(name)) return false;
  const dxf::Table* t = structure_.FindTable("APPID");
  if (t == nullptr) throw DxfError("drawing " + file_.Name() + " has no APPID table");
  const int version = file_.VersionNumber();
  const std::uint64_t handle = version > 1009 ? newHandle() : 0;
  edits.InsertAfter(t->endTab - 1, AppIdTags(name, version, handle, t->head.handle));
  addedAppIds_.emplace_back(name);
  if (appIdCountTag_ != dxf::kNoTag) {
    // Raised before it is written and kept, so with a stored count of 3 the first add writes 4 and
    // the next 5.
    edits.ReplaceValue(appIdCountTag_, table_fields::kCount.Tag(++appIdCount_));
  }
  return true;
}

}  // namespace korvelin::engine::drawing
