// Decoding of the non-entity records the drawing keeps typed: LAYER, LAYOUT with its plot
// settings, and the *Active VPORT, each through its field table (record_fields.h).
//
// Pure functions of the file's tags; they resolve no handles (a layout's block name is the
// Drawing's to find). They throw dxf::DxfError for a field that is not a number. Safe from any
// thread that owns the file.
#pragma once

#include "engine/drawing/records.h"
#include "engine/dxf/dxf_file.h"
#include "engine/dxf/structure.h"

namespace korvelin::engine::drawing {

// A LAYER record (hasRecord set, the handle taken from the record).
Layer DecodeLayer(const dxf::DxfFile& file, const dxf::Record& record);

// A LAYOUT object: its AcDbPlotSettings and AcDbLayout fields; blockName stays empty.
Layout DecodeLayout(const dxf::DxfFile& file, const dxf::Record& record);

// The view values of a VPORT record; each absent one keeps its default.
View DecodeView(const dxf::DxfFile& file, const dxf::Record& record);

// The range of the AcDbPlotSettings fields of a LAYOUT: from its subclass marker (`begin`, the
// place new fields go after) to the next marker. Empty (begin kNoTag) when it has none.
dxf::TagRange PlotSettingsFields(const dxf::DxfFile& file, const dxf::Record& record);

}  // namespace korvelin::engine::drawing
