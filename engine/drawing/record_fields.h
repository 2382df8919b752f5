// The fields of each record kind the drawing tier reads or writes, one declaration per field:
// LAYER, VPORT, BLOCK, BLOCK_RECORD, APPID and table heads; LAYOUT with its plot settings;
// DICTIONARY, CLASS, IMAGEDEF, IMAGEDEF_REACTOR, RASTERVARIABLES; the fields every entity has,
// MTEXT and IMAGE.
//
// Decoders, setters and the builders of new records (new_records.h) all name fields from here,
// so no field's group code is written twice. Structural codes (0, 5, 100, 102, 330 as owner) are
// in engine/dxf/group_code.h. Constants only; safe from any thread.
#pragma once

#include "engine/drawing/field.h"

namespace korvelin::engine::drawing {

// Every entity (subclass AcDbEntity).
namespace entity_fields {
inline constexpr TextField kLayer{8};
inline constexpr IntField kColour{62, 256};  // 0 by block, 256 by layer
inline constexpr IntField kTrueColour{420, -1};
inline constexpr IntField kLineweight{370, -1};  // absent = by layer
inline constexpr IntField kSpace{67, 0};         // 1 = paper space
inline constexpr IntField kFlags{70, 0};         // per type; read for every type
inline constexpr IntField kVisibility{60, 0};    // other than 0 = invisible, not drawn
inline constexpr PointField kInsertionPoint{10};
inline constexpr PointField kExtrusion{210};  // (0, 0, 1) when absent
inline constexpr TextField kText{1};          // TEXT, ATTRIB, ATTDEF
inline constexpr TextField kHyperlink{1000};  // in the XDATA of "PE_URL"
}  // namespace entity_fields

// MTEXT (subclass AcDbMText).
namespace mtext_fields {
inline constexpr PointField kInsert{10};
inline constexpr RealField kHeight{40, 1.0};
inline constexpr RealField kReferenceWidth{41, 0.0};
inline constexpr IntField kAttachment{71, 1};
inline constexpr IntField kDrawingDirection{72, 1};
inline constexpr TextField kTextChunk{3};  // 250 characters each, before the final 1
inline constexpr TextField kText{1};
inline constexpr PointField kDirection{11};  // wins over kRotation when present
inline constexpr RealField kRotation{50, 0.0};
inline constexpr RealField kLineSpacingFactor{44, 1.0};
inline constexpr TextField kStyle{7};
inline constexpr int kEmbeddedObjectCode = 101;  // the text ends before it
}  // namespace mtext_fields

// IMAGE (subclass AcDbRasterImage).
namespace image_fields {
inline constexpr IntField kClassVersion{90};
inline constexpr PointField kInsert{10};
inline constexpr PointField kU{11};
inline constexpr PointField kV{12};
inline constexpr RealField kPixelsU{13, 0.0};
inline constexpr RealField kPixelsV{23, 0.0};
inline constexpr HandleField kImageDef{340};
inline constexpr IntField kDisplay{70};
inline constexpr IntField kClipping{280};
inline constexpr IntField kBrightness{281};
inline constexpr IntField kContrast{282};
inline constexpr IntField kFade{283};
inline constexpr HandleField kReactor{360};
inline constexpr IntField kClipType{71};
inline constexpr IntField kClipVertexCount{91};
inline constexpr PointField kClipVertex{14, false};
inline constexpr IntField kClipMode{290};
}  // namespace image_fields

// IMAGEDEF (subclass AcDbRasterImageDef).
namespace image_def_fields {
inline constexpr IntField kClassVersion{90};
inline constexpr TextField kPath{1};
inline constexpr PointField kPixels{10, false};
inline constexpr PointField kPixelSize{11, false};
inline constexpr IntField kLoaded{280};
inline constexpr IntField kResolutionUnits{281};
}  // namespace image_def_fields

// IMAGEDEF_REACTOR (subclass AcDbRasterImageDefReactor).
namespace image_def_reactor_fields {
inline constexpr IntField kClassVersion{90};
inline constexpr HandleField kImage{330};
}  // namespace image_def_reactor_fields

// RASTERVARIABLES (subclass AcDbRasterVariables).
namespace raster_variables_fields {
inline constexpr IntField kClassVersion{90};
inline constexpr IntField kFrame{70};
inline constexpr IntField kQuality{71};
inline constexpr IntField kUnits{72};
}  // namespace raster_variables_fields

// DICTIONARY (subclass AcDbDictionary): pairs of a name and the handle it maps to.
namespace dictionary_fields {
inline constexpr IntField kCloning{281};
inline constexpr TextField kEntryName{3};
inline constexpr HandleField kEntry{350};       // soft owner
inline constexpr HandleField kOwnedEntry{360};  // hard owner
}  // namespace dictionary_fields

// CLASS in the CLASSES section.
namespace class_fields {
inline constexpr TextField kDxfName{1};
inline constexpr TextField kCppName{2};
inline constexpr TextField kApplication{3};
inline constexpr IntField kProxyFlags{90};
inline constexpr IntField kInstanceCount{91};  // R2004 and later
inline constexpr IntField kWasProxy{280};
inline constexpr IntField kIsEntity{281};
}  // namespace class_fields

// The head of a symbol table (0 TABLE).
namespace table_fields {
inline constexpr IntField kCount{70};
}  // namespace table_fields

// LAYER.
namespace layer_fields {
inline constexpr TextField kName{2};
inline constexpr IntField kFlags{70};   // 1 frozen, 4 locked
inline constexpr IntField kColour{62};  // < 0: off
inline constexpr BoolField kPlot{290, true};
inline constexpr IntField kLineweight{370};
inline constexpr IntField kTrueColour{420};
}  // namespace layer_fields

// VPORT (the *Active one is the current view).
namespace vport_fields {
inline constexpr TextField kName{2};
inline constexpr PointField kCenter{12, false};
inline constexpr RealField kHeight{40};
inline constexpr RealField kAspect{41};
}  // namespace vport_fields

// APPID.
namespace appid_fields {
inline constexpr TextField kName{2};
inline constexpr IntField kFlags{70};
}  // namespace appid_fields

// BLOCK and BLOCK_RECORD.
namespace block_fields {
inline constexpr TextField kName{2};
inline constexpr IntField kFlags{70};  // 1 anonymous, 4 xref ...
}  // namespace block_fields

// LAYOUT: its plot settings (subclass AcDbPlotSettings), then its own (AcDbLayout).
namespace plot_settings_fields {
inline constexpr TextField kPageSetupName{1};
inline constexpr TextField kPlotterConfig{2};
inline constexpr TextField kPaperName{4};
inline constexpr TextField kViewName{6};
inline constexpr TextField kStyleSheet{7};
inline constexpr RealField kWindowLowerLeftX{48};
inline constexpr RealField kWindowLowerLeftY{49};
inline constexpr RealField kWindowUpperRightX{140};
inline constexpr RealField kWindowUpperRightY{141};
inline constexpr IntField kFlags{70};
inline constexpr IntField kUnits{72};
inline constexpr IntField kRotation{73};
inline constexpr IntField kPlotType{74};
inline constexpr IntField kStandardScale{75};
inline constexpr RealField kScaleNumerator{142};
inline constexpr RealField kScaleDenominator{143};
}  // namespace plot_settings_fields

namespace layout_fields {
inline constexpr TextField kName{1};
inline constexpr IntField kTabOrder{71};
inline constexpr HandleField kBlockRecord{330};  // the last 330: the layout's block record
}  // namespace layout_fields

}  // namespace korvelin::engine::drawing
