#include "engine/host/engine_settings.h"

#include <cmath>
#include <string>
#include <utility>

#include "core/ascii_case.h"
#include "engine/host/layout_plot.h"
#include "host/host_error.h"

namespace korvelin::engine {

namespace {

// Valid lineweights: the three "by" values and 0 to 2.11 mm in hundredths.
bool ValidLineweight(int lineweight) { return lineweight >= -3 && lineweight <= 211; }

// R12 (AC1009) has neither layout objects nor lineweights.
constexpr int kLastVersionWithoutLayouts = 1009;

bool HasLayoutObjects(const drawing::Drawing& drawing) {
  return !drawing.Layouts().empty() || drawing.File().VersionNumber() > kLastVersionWithoutLayouts;
}

// The stand-in layouts of a drawing without layout objects: "Model" for model space and
// "Layout1" for its paper space, both with default plot settings (made on first use).
std::vector<drawing::Layout>& StandIns(DocumentState& document, const drawing::Drawing& drawing) {
  // The list belongs to the document state and is filled only while empty, so later calls find the
  // settings changed earlier, and pointers to its elements outlive this call.
  std::vector<drawing::Layout>& layouts = document.StandInLayouts();
  if (layouts.empty()) {
    drawing::Layout model;
    model.name = "Model";
    model.blockName = drawing.ModelSpace().blockName.empty() ? std::string("*Model_Space")
                                                             : drawing.ModelSpace().blockName;
    drawing::Layout paper;
    paper.name = "Layout1";
    paper.tabOrder = 1;
    paper.blockName = drawing.PaperSpace().blockName.empty() ? std::string("*Paper_Space")
                                                             : drawing.PaperSpace().blockName;
    // The order matters: ActiveHostLayout picks the model layout at position 0 and the paper
    // layout at position 1.
    layouts = {std::move(model), std::move(paper)};
  }
  return layouts;
}

// The layout named `name` (case-insensitive): the drawing's, or a stand-in when the drawing has
// no layout objects; nullptr when there is none.
const drawing::Layout* FindHostLayout(DocumentState& document, const drawing::Drawing& drawing,
                                      std::string_view name) {
  if (HasLayoutObjects(drawing)) return drawing.FindLayout(name);
  for (const drawing::Layout& layout : StandIns(document, drawing)) {
    if (EqualsNoCase(layout.name, name)) return &layout;
  }
  return nullptr;
}

const drawing::Layout* ActiveHostLayout(DocumentState& document, const drawing::Drawing& drawing) {
  if (HasLayoutObjects(drawing)) return drawing.ActiveLayout();
  return &StandIns(document, drawing)[drawing.TileMode() ? 0 : 1];
}

// Changes the plot settings of layout `name`: in the drawing, so that they are saved, or on the
// stand-in, which keeps them for this session only.
void ChangePlotSettings(DocumentState& document, drawing::Drawing& drawing, const std::string& name,
                        const drawing::Drawing::PlotSettingsChange& change) {
  if (HasLayoutObjects(drawing)) {
    drawing.SetLayoutPlotSettings(name, change);
    return;
  }
  for (drawing::Layout& layout : StandIns(document, drawing)) {
    if (!EqualsNoCase(layout.name, name)) continue;
    drawing::PlotSettings& plot = layout.plot;
    // Only the fields the change carries are written: a change holding just a plot type leaves the
    // window corners and the plotter name as they were.
    if (change.windowLowerLeft) plot.windowLowerLeft = *change.windowLowerLeft;
    if (change.windowUpperRight) plot.windowUpperRight = *change.windowUpperRight;
    if (change.plotterConfig) plot.plotterConfig = *change.plotterConfig;
    if (change.plotType) plot.plotType = *change.plotType;
  }
}

// Bound to a layout by name, not to whichever layout is active: once made, it keeps addressing the
// same name after the active space changes.
class EngineLayout : public host::AcadLayout {
 public:
  EngineLayout(std::shared_ptr<DocumentState> document, std::string name)
      : document_(std::move(document)), name_(std::move(name)) {}

  void SetWindowToPlot(const host::Point2& lowerLeft, const host::Point2& upperRight) override {
    HostCall("AcadLayout.SetWindowToPlot", [&] {
      // Infinities are refused along with NaN, before any setting is touched, so a bad corner
      // leaves the old window whole.
      if (!std::isfinite(lowerLeft.x) || !std::isfinite(lowerLeft.y) ||
          !std::isfinite(upperRight.x) || !std::isfinite(upperRight.y)) {
        throw host::HostError("AcadLayout.SetWindowToPlot: a corner is not a number");
      }
      drawing::Drawing::PlotSettingsChange change;
      change.windowLowerLeft = drawing::Vec2{lowerLeft.x, lowerLeft.y};
      change.windowUpperRight = drawing::Vec2{upperRight.x, upperRight.y};
      // Called for its check alone: it throws when the layout is gone, before the change is
      // applied.
      Layout("AcadLayout.SetWindowToPlot");
      ChangePlotSettings(*document_, document_->Live("AcadLayout.SetWindowToPlot"), name_, change);
    });
  }

  std::string ConfigName() const override {
    return Layout("AcadLayout.ConfigName").plot.plotterConfig;
  }

  void SetConfigName(const std::string& name) override {
    HostCall("AcadLayout.ConfigName", [&] {
      Layout("AcadLayout.ConfigName");
      drawing::Drawing::PlotSettingsChange change;
      change.plotterConfig = name;
      ChangePlotSettings(*document_, document_->Live("AcadLayout.ConfigName"), name_, change);
    });
  }

  void SetPlotType(int plotType) override {
    HostCall("AcadLayout.PlotType", [&] {
      Layout("AcadLayout.PlotType");
      // The layout is checked first, so a missing layout is reported even when the number is bad
      // too. 0 and 5 pass; -1 and 6 throw.
      if (plotType < 0 || plotType > 5) {
        throw host::HostError("AcadLayout.PlotType: " + std::to_string(plotType) +
                              " is not a plot type (0 to 5)");
      }
      drawing::Drawing::PlotSettingsChange change;
      change.plotType = plotType;
      ChangePlotSettings(*document_, document_->Live("AcadLayout.PlotType"), name_, change);
    });
  }

  // Nothing is cached from a plotter, so there is nothing to refresh; the call checks that the
  // layout is still there.
  void RefreshPlotDeviceInfo() override { Layout("AcadLayout.RefreshPlotDeviceInfo"); }

 private:
  // The reference leads into the drawing's or the document's own list, so use it at once and do
  // not keep it across a change to the layouts. `member` is the host name that starts the error
  // text.
  const drawing::Layout& Layout(const char* member) const {
    const drawing::Layout* layout = FindHostLayout(*document_, document_->Live(member), name_);
    if (!layout) {
      throw host::HostError(std::string(member) + ": the layout \"" + name_ + "\" is gone");
    }
    return *layout;
  }

  std::shared_ptr<DocumentState> document_;
  std::string name_;
};

// The active layout is looked up at each plot, so one object follows a switch between model and
// paper space.
class EnginePlot : public host::AcadPlot {
 public:
  explicit EnginePlot(std::shared_ptr<DocumentState> document) : document_(std::move(document)) {}

  bool PlotToFile(const std::string& plotFile) override {
    return HostCall("AcadPlot.PlotToFile", [&] {
      const drawing::Drawing& drawing = document_->Live("AcadPlot.PlotToFile");
      const drawing::Layout* layout = ActiveHostLayout(*document_, drawing);
      if (!layout) {
        throw host::HostError("AcadPlot.PlotToFile: " + drawing.FullName().string() +
                              " has no layout to plot");
      }
      // The first index is that of the space being plotted, the second is always model space; for
      // a model layout both arguments are the same index.
      const bool model = IsModelLayout(drawing, *layout);
      return PlotLayoutToFile(
          drawing, *layout, plotFile,
          &document_->Index(model ? drawing::SpaceKind::kModel : drawing::SpaceKind::kPaper),
          &document_->Index(drawing::SpaceKind::kModel));
    });
  }

 private:
  std::shared_ptr<DocumentState> document_;
};

class EnginePreferences : public host::AcadDatabasePreferences {
 public:
  explicit EnginePreferences(std::shared_ptr<DocumentState> document)
      : document_(std::move(document)) {}

  // Any non-zero value shows lineweights, 0 hides them ($LWDISPLAY is a switch). A drawing of a
  // version without lineweights (R12) plots every line thin and keeps nothing.
  void SetLineweight(int lineweight) override {
    HostCall("AcadDatabasePreferences.Lineweight", [&] {
      drawing::Drawing& drawing = document_->Live("AcadDatabasePreferences.Lineweight");
      if (drawing.File().VersionNumber() <= kLastVersionWithoutLayouts) return;
      // No range check is needed, since only zero or non-zero counts: 25, -3 and 500 are all
      // written as 1.
      drawing.SetHeaderVariable("$LWDISPLAY", {dxf::NewTag::Integer(290, lineweight != 0 ? 1 : 0)});
    });
  }

 private:
  std::shared_ptr<DocumentState> document_;
};

class EngineLayer : public host::AcadLayer {
 public:
  EngineLayer(std::shared_ptr<DocumentState> document, std::string name)
      : document_(std::move(document)), name_(std::move(name)) {}

  void SetLineweight(int lineweight) override {
    HostCall("AcadLayer.Lineweight", [&] {
      drawing::Drawing& drawing = document_->Live("AcadLayer.Lineweight");
      // The range is tested before the version, so 212 throws for an R12 drawing too, while 50 is
      // accepted there and changes nothing.
      if (!ValidLineweight(lineweight)) {
        throw host::HostError("AcadLayer.Lineweight: " + std::to_string(lineweight) +
                              " is not a lineweight (-3 to 211)");
      }
      // R12 layers have no lineweight to set.
      if (drawing.File().VersionNumber() <= kLastVersionWithoutLayouts) return;
      drawing.SetLayerLineweight(name_, lineweight);
    });
  }

 private:
  std::shared_ptr<DocumentState> document_;
  std::string name_;
};

class EngineLayers : public host::AcadLayers {
 public:
  explicit EngineLayers(std::shared_ptr<DocumentState> document) : document_(std::move(document)) {}

  int Count() const override {
    return static_cast<int>(document_->Live("AcadLayers.Count").Layers().size());
  }
  std::shared_ptr<host::AcadLayer> Item(int index) const override {
    const auto& layers = document_->Live("AcadLayers.Item").Layers();
    if (index < 0 || static_cast<std::size_t>(index) >= layers.size()) {
      throw host::HostError("AcadLayers.Item: position " + std::to_string(index) +
                            " is outside the " + std::to_string(layers.size()) + " layers");
    }
    // Each call makes a new object holding a copy of the layer's name, so it stays with that name
    // even if positions in the list shift later.
    return std::make_shared<EngineLayer>(document_, layers[static_cast<std::size_t>(index)].name);
  }

 private:
  std::shared_ptr<DocumentState> document_;
};

}  // namespace

std::shared_ptr<host::AcadLayout> MakeActiveLayout(std::shared_ptr<DocumentState> document) {
  const drawing::Drawing& drawing = document->Live("AcadDocument.ActiveLayout");
  const drawing::Layout* layout = ActiveHostLayout(*document, drawing);
  if (!layout) {
    throw host::HostError("AcadDocument.ActiveLayout: " + drawing.FullName().string() +
                          " has no layout for its active space");
  }
  // Moving `document` hands over ownership without ending the state, so `layout`, which points
  // into it, is still valid while its name is copied.
  return std::make_shared<EngineLayout>(std::move(document), layout->name);
}

std::shared_ptr<host::AcadPlot> MakePlot(std::shared_ptr<DocumentState> document) {
  // The returned drawing is not used: the call is there so that a document that is no longer live
  // is reported when the property is read, not first at a later call. MakePreferences and
  // MakeLayers do the same.
  document->Live("AcadDocument.Plot");
  return std::make_shared<EnginePlot>(std::move(document));
}

std::shared_ptr<host::AcadDatabasePreferences> MakePreferences(
    std::shared_ptr<DocumentState> document) {
  document->Live("AcadDocument.Preferences");
  return std::make_shared<EnginePreferences>(std::move(document));
}

std::shared_ptr<host::AcadLayers> MakeLayers(std::shared_ptr<DocumentState> document) {
  document->Live("AcadDocument.Layers");
  return std::make_shared<EngineLayers>(std::move(document));
}

}  // namespace korvelin::engine
