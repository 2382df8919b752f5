// The pick passes of one frame over the test host: a title bar of 30 properties and a parts list of
// 100 rows and 8 columns. Every cell costs one window query, so the time per frame grows with the
// cells and the entities each query looks at, and nothing else.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "extract/detail_bar.h"
#include "extract/title_bar.h"
#include "picker_state/picker_state.h"
#include "tests/support/fake_platform.h"
#include "tests/support/test_host.h"
#include "xml/document.h"

namespace korvelin {
namespace {

constexpr int kProperties = 30;
constexpr int kRows = 100;
constexpr int kColumns = 8;
constexpr double kRowHeight = 7;
constexpr double kColumnWidth = 20;
const Point kCorner{420, 0, 0};
// The parts list stands 50 above the corner, the title bar below it.
constexpr double kListBottom = 50;

struct FrameFixture {
  testing::TestHost host;
  picker::PickerState state;
  xml::Element titleBar;
  xml::Element frame;
  xml::Element detailBarTemplate;

  FrameFixture() {
    testing::TestDrawing& drawing = host.AddDrawing("frame.dwg");
    std::string titleBarXml = "<TitleBar Name=\"A3\"><Props>";
    for (int p = 0; p < kProperties; ++p) {
      // Properties in a 6 x 5 grid of 30 x 8 boxes below the list.
      const double left = 30.0 * (p % 6 + 1);
      const double top = 8.0 * (p / 6 + 1);
      titleBarXml += "<P Name=\"p" + std::to_string(p) + "\" Title=\"t\" Left=\"" +
                     std::to_string(left) + "\" Right=\"" + std::to_string(left - 30) +
                     "\" Top=\"" + std::to_string(top) + "\" Bottom=\"" + std::to_string(top - 8) +
                     "\"/>";
      drawing.Add(testing::Text("value " + std::to_string(p), kCorner.x - left + 1,
                                kCorner.y + top - 7, kCorner.x - left + 29, kCorner.y + top - 1));
    }
    titleBarXml += "</Props></TitleBar>";

    std::string templateXml = "<DetialBarTemplate Name=\"parts\" Height=\"7\">";
    for (int c = 0; c < kColumns; ++c) {
      const double left = kColumnWidth * (c + 1);
      templateXml += "<C Name=\"c" + std::to_string(c) + "\" Title=\"t\" left=\"" +
                     std::to_string(left) + "\" Right=\"" + std::to_string(left - kColumnWidth) +
                     "\" AllowNull=\"" + (c == 0 ? "F" : "T") + "\"/>";
      for (int r = 0; r < kRows; ++r) {
        const double x = kCorner.x - left;
        const double y = kCorner.y + kListBottom + kRowHeight * r;
        drawing.Add(testing::Text("cell", x + 1, y + 1, x + kColumnWidth - 1, y + kRowHeight - 1));
      }
    }
    templateXml += "</DetialBarTemplate>";

    titleBar = Load(titleBarXml);
    detailBarTemplate = Load(templateXml);
    frame =
        Load("<Frame Name=\"A3\" DetailBarLocation=\"0," + std::to_string(kListBottom) + "\"/>");
    state.acadDoc = host.Application()->Documents()->Open("frame.dwg");
  }

  static xml::Element Load(const std::string& text) {
    xml::Document doc;
    doc.LoadXml(text);
    return doc.DocumentElement();
  }
};

void BM_PickFrame(benchmark::State& benchState) {
  testing::ScopedPlatform platform(std::make_shared<testing::FakePlatform>());
  FrameFixture fixture;
  for (auto _ : benchState) {
    fixture.state.xmlResultDoc = xml::Document();
    fixture.host.Log().Clear();
    xml::Element pick = fixture.state.xmlResultDoc->CreateElement("Pick");
    extract::PickTitleBar(fixture.state, fixture.titleBar, kCorner, pick);
    extract::PickDetailBars(fixture.state, fixture.frame, fixture.detailBarTemplate, kCorner, pick);
    benchmark::DoNotOptimize(pick);
  }
  // One window query per property and per cell, and the cell that ends the list.
  benchState.counters["windows"] = kProperties + kRows * kColumns + 1;
}
BENCHMARK(BM_PickFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvelin

BENCHMARK_MAIN();
