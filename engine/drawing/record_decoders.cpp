/*
 * Turns the tags of LAYER, LAYOUT and VPORT records into typed values by running a range of tags
 * through a table that pairs a group code with a small function storing one value. The tables say
 * which code fills which member; the Decode functions choose the range and the table. For a LAYOUT
 * the range matters most, since one code can mean different things under its two subclasses.
 * PlotSettingsFields decodes nothing and only locates the plot settings' tags.
 */
#include "engine/drawing/record_decoders.h"

#include <string_view>

#include "engine/drawing/record_fields.h"
#include "engine/dxf/group_code.h"

namespace korvelin::engine::drawing {
namespace {

using dxf::DxfFile;

namespace lf = layer_fields;
const FieldReader<Layer> kLayerReaders[] = {
    {lf::kName.code,
     [](Layer& l, const DxfFile& f, std::size_t i) { l.name = lf::kName.At(f, i); }},
    {lf::kFlags.code,
     [](Layer& l, const DxfFile& f, std::size_t i) {
       // The bits are tested singly: 5 gives frozen and locked, 4 only locked.
       auto flags = lf::kFlags.At(f, i);
       l.frozen = (flags & 1) != 0;
       l.locked = (flags & 4) != 0;
     }},
    {lf::kColour.code,
     [](Layer& l, const DxfFile& f, std::size_t i) {
       // The sign carries the on/off state and the magnitude the colour: -7 becomes off with
       // colour 7, while 7 stays on with colour 7.
       auto c = lf::kColour.At(f, i);
       l.off = c < 0;
       l.colour = static_cast<int>(c < 0 ? -c : c);
     }},
    {lf::kPlot.code,
     [](Layer& l, const DxfFile& f, std::size_t i) { l.plot = lf::kPlot.At(f, i); }},
    {lf::kLineweight.code,
     [](Layer& l, const DxfFile& f, std::size_t i) {
       l.lineweight = static_cast<int>(lf::kLineweight.At(f, i));
     }},
    {lf::kTrueColour.code,
     [](Layer& l, const DxfFile& f, std::size_t i) {
       l.trueColour = static_cast<std::int32_t>(lf::kTrueColour.At(f, i));
     }},
};

namespace pf = plot_settings_fields;
// Field and member are template arguments, so each instantiation has the same three parameters as
// the lambdas and fits in the table without a capture.
template <const TextField& F, std::string PlotSettings::*M>
void ReadText(PlotSettings& p, const DxfFile& f, std::size_t i) {
  p.*M = F.At(f, i);
}
template <const IntField& F, int PlotSettings::*M>
void ReadInt(PlotSettings& p, const DxfFile& f, std::size_t i) {
  p.*M = static_cast<int>(F.At(f, i));
}
template <const RealField& F, double PlotSettings::*M>
void ReadReal(PlotSettings& p, const DxfFile& f, std::size_t i) {
  p.*M = F.At(f, i);
}
// The window corners need lambdas because one member pointer cannot reach x or y inside the nested
// point.
const FieldReader<PlotSettings> kPlotSettingsReaders[] = {
    {pf::kPageSetupName.code, ReadText<pf::kPageSetupName, &PlotSettings::pageSetupName>},
    {pf::kPlotterConfig.code, ReadText<pf::kPlotterConfig, &PlotSettings::plotterConfig>},
    {pf::kPaperName.code, ReadText<pf::kPaperName, &PlotSettings::paperName>},
    {pf::kViewName.code, ReadText<pf::kViewName, &PlotSettings::viewName>},
    {pf::kStyleSheet.code, ReadText<pf::kStyleSheet, &PlotSettings::styleSheet>},
    {pf::kWindowLowerLeftX.code,
     [](PlotSettings& p, const DxfFile& f, std::size_t i) {
       p.windowLowerLeft.x = pf::kWindowLowerLeftX.At(f, i);
     }},
    {pf::kWindowLowerLeftY.code,
     [](PlotSettings& p, const DxfFile& f, std::size_t i) {
       p.windowLowerLeft.y = pf::kWindowLowerLeftY.At(f, i);
     }},
    {pf::kWindowUpperRightX.code,
     [](PlotSettings& p, const DxfFile& f, std::size_t i) {
       p.windowUpperRight.x = pf::kWindowUpperRightX.At(f, i);
     }},
    {pf::kWindowUpperRightY.code,
     [](PlotSettings& p, const DxfFile& f, std::size_t i) {
       p.windowUpperRight.y = pf::kWindowUpperRightY.At(f, i);
     }},
    {pf::kFlags.code, ReadInt<pf::kFlags, &PlotSettings::flags>},
    {pf::kUnits.code, ReadInt<pf::kUnits, &PlotSettings::units>},
    {pf::kRotation.code, ReadInt<pf::kRotation, &PlotSettings::rotation>},
    {pf::kPlotType.code, ReadInt<pf::kPlotType, &PlotSettings::plotType>},
    {pf::kStandardScale.code, ReadInt<pf::kStandardScale, &PlotSettings::standardScale>},
    {pf::kScaleNumerator.code, ReadReal<pf::kScaleNumerator, &PlotSettings::scaleNumerator>},
    {pf::kScaleDenominator.code, ReadReal<pf::kScaleDenominator, &PlotSettings::scaleDenominator>},
};

namespace lof = layout_fields;
// Code 1 is the layout's name here but the page setup name in the table above, so this table must
// see only the tags of the AcDbLayout part.
const FieldReader<Layout> kLayoutReaders[] = {
    {lof::kName.code,
     [](Layout& l, const DxfFile& f, std::size_t i) { l.name = lof::kName.At(f, i); }},
    {lof::kTabOrder.code,
     [](Layout& l, const DxfFile& f, std::size_t i) {
       l.tabOrder = static_cast<int>(lof::kTabOrder.At(f, i));
     }},
    {lof::kBlockRecord.code,
     [](Layout& l, const DxfFile& f, std::size_t i) {
       l.blockRecordHandle = lof::kBlockRecord.At(f, i);
     }},
};

namespace vf = vport_fields;
// The centre's x and y are two separate tags, so each has its own reader.
const FieldReader<View> kViewReaders[] = {
    {vf::kCenter.code, [](View& v, const DxfFile& f, std::size_t i) { v.center.x = f.Double(i); }},
    {vf::kCenter.YCode(),
     [](View& v, const DxfFile& f, std::size_t i) { v.center.y = f.Double(i); }},
    {vf::kHeight.code,
     [](View& v, const DxfFile& f, std::size_t i) { v.height = vf::kHeight.At(f, i); }},
    {vf::kAspect.code,
     [](View& v, const DxfFile& f, std::size_t i) { v.aspect = vf::kAspect.At(f, i); }},
};

constexpr std::string_view kPlotSettingsSubclass = "AcDbPlotSettings";
constexpr std::string_view kLayoutSubclass = "AcDbLayout";

}  // namespace

Layer DecodeLayer(const DxfFile& file, const dxf::Record& record) {
  Layer layer;
  layer.hasRecord = true;
  layer.handle = record.handle;
  ReadEachField(file, {record.tags.begin + 1, record.xdataBegin}, kLayerReaders, layer);
  return layer;
}

Layout DecodeLayout(const DxfFile& file, const dxf::Record& record) {
  Layout layout;
  layout.handle = record.handle;
  // Each subclass's fields run from its marker to the next one.
  std::size_t i = record.tags.begin + 1;
  // Empty until the first marker, so tags before it, such as an owner's 330, reach neither table
  // and cannot be taken for the block record's 330.
  std::string_view subclass;
  while (i < record.xdataBegin) {
    // With the 0 tag at 10, markers at 14 and 40 and xdataBegin at 55, the passes cover 11-13
    // (skipped), 15-39 (plot settings) and 41-54 (layout).
    std::size_t end = i;
    while (end < record.xdataBegin && file.Code(end) != dxf::kSubclassCode) ++end;
    if (subclass == kPlotSettingsSubclass) {
      ReadEachField(file, {i, end}, kPlotSettingsReaders, layout.plot);
    } else if (subclass == kLayoutSubclass) {
      ReadEachField(file, {i, end}, kLayoutReaders, layout);
    }
    // The new name takes effect on the next pass, after the range it ends has been read; at
    // xdataBegin there is no marker to read.
    if (end < record.xdataBegin) subclass = file.Raw(end);
    i = end + 1;
  }
  return layout;
}

View DecodeView(const DxfFile& file, const dxf::Record& record) {
  View view;
  ReadFirstFields(file, record.tags, kViewReaders, view);
  return view;
}

// The result includes the marker: with markers at 14 and 40 it is {14, 40}, and 14 can serve as
// the anchor for RecordEdits::SetField. Without plot settings the end is still xdataBegin, so
// callers must test begin against kNoTag.
dxf::TagRange PlotSettingsFields(const DxfFile& file, const dxf::Record& record) {
  std::size_t marker = dxf::kNoTag;
  std::size_t markerEnd = record.xdataBegin;
  for (std::size_t i = record.tags.begin + 1; i < record.xdataBegin; ++i) {
    if (file.Code(i) != dxf::kSubclassCode) continue;
    // Tested before the name, so the next marker ends the range whatever subclass it opens.
    if (marker != dxf::kNoTag) {
      markerEnd = i;
      break;
    }
    if (file.Raw(i) == kPlotSettingsSubclass) marker = i;
  }
  return {marker, markerEnd};
}

}  // namespace korvelin::engine::drawing
