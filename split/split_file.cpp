#include "split/split_file.h"

#include <string_view>

#include "core/failure.h"
#include "host/acad_objects.h"
#include "platform/platform.h"

namespace korvelin::split {

namespace {

// Throws a subscript failure unless `point` holds the elements 0 and 1.
void RequireXY(const std::vector<double>& point, std::string_view name) {
  if (point.size() < 2) {
    throw SystemError(SystemError::Kind::kSubscriptOutOfRange,
                      std::string(name) + " has " + std::to_string(point.size()) +
                          " element(s); elements 0 and 1 (x and y) are needed");
  }
}

// Plots until the file exists: plot, let messages through, sleep, test. Throws the host's failure
// of a plot call, or SystemError(kLimitReached) naming the file after kMaxPlotAttempts calls.
void PlotAndWait(host::AcadDocument& doc, const std::string& fileName) {
  platform::Platform& os = platform::Current();
  for (int attempt = 1; attempt <= kMaxPlotAttempts; ++attempt) {
    // Whether the host says it plotted is not looked at: only the file counts.
    static_cast<void>(doc.Plot()->PlotToFile(fileName));
    os.ProcessPendingMessages();
    os.SleepMilliseconds(kPollMilliseconds);
    if (os.FileExists(fileName)) return;
  }
  throw SystemError(SystemError::Kind::kLimitReached,
                    "the plot file \"" + fileName + "\" was not written after " +
                        std::to_string(kMaxPlotAttempts) + " plot calls (" +
                        std::to_string(kMaxPlotAttempts * kPollMilliseconds / 1000) +
                        " s); its folder may not be writable or the plotter configuration \"" +
                        kPlotConfiguration + "\" may be unknown to the host");
}

}  // namespace

xml::Element SplitFile(picker::PickerState& state, const std::vector<double>& SplitPoint1,
                       const std::vector<double>& SplitPoint2, const std::string& fileName) {
  try {
    RequireXY(SplitPoint1, "SplitPoint1");
    RequireXY(SplitPoint2, "SplitPoint2");
    // Each difference is a double before the sum, so a corner need not equal its point bit for
    // bit; the host is handed exactly these values.
    const double y1 = SplitPoint1[1] - SplitPoint2[1];
    const double x2 = SplitPoint2[0] - SplitPoint1[0];
    const host::Point2 lowerLeft{SplitPoint1[0], y1 + SplitPoint2[1]};
    const host::Point2 upperRight{x2 + SplitPoint1[0], SplitPoint2[1]};

    host::AcadDocument& doc = state.Doc();
    doc.ActiveLayout()->SetWindowToPlot(lowerLeft, upperRight);
    doc.ActiveLayout()->RefreshPlotDeviceInfo();
    doc.ActiveLayout()->SetConfigName(kPlotConfiguration);
    doc.ActiveLayout()->SetPlotType(host::kPlotWindow);
    doc.Preferences()->SetLineweight(0);

    const auto layers = doc.Layers();
    const int layerCount = layers->Count();
    for (int i = 0; i < layerCount; ++i) layers->Item(i)->SetLineweight(0);

    PlotAndWait(doc, fileName);
    doc.ActiveLayout()->RefreshPlotDeviceInfo();

    xml::Element split = state.ResultDoc().CreateElement("Split");
    split.SetAttribute("FileName", fileName);
    return split;
  } catch (...) {
    state.RecordCurrentFailure();
    return {};
  }
}

}  // namespace korvelin::split
