// The event sink of `korvelin run`: line format, escaping, progress and the sign string.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "cli/event_log.h"
#include "core/event_line.h"
#include "xml/document.h"

namespace korvelin::cli {
namespace {

TEST(EventLog, WritesOneEscapedLinePerEventAndHandsBackTheSignString) {
  std::ostringstream events;
  // The second stream is null, so no progress is written. The third argument is what OnBeginSign
  // puts into its by-reference string, which is why signString goes in empty and comes out filled.
  EventLog log(&events, nullptr, std::string("K,V,N,T,P"));
  xml::Document document;
  document.LoadXml("<Props><Prop Value=\"a\tb\"/></Props>");
  log.OnBeginScan(2);
  log.OnEndPick(document.DocumentElement());
  // A null element still gives an argument: the line keeps its tab with nothing after it.
  log.OnEndPickDetail(xml::Element());
  std::string signString;
  log.OnBeginSign(3, signString);
  log.OnBeginSplit("C:\\dwg\\a.dxf_1.dwf");
  log.OnEndSplit();

  EXPECT_EQ(signString, "K,V,N,T,P");
  // Taking the expected text from the element itself keeps this check on the escaping, not on how
  // the XML layer writes the tab in Value.
  const std::string xmlText = document.DocumentElement().Xml();
  EXPECT_EQ(events.str(),
            "OnBeginScan\t2\n"
            "OnEndPick\t" +
                EscapeEventArgument(xmlText) +
                "\n"
                "OnEndPickDetail\t\n"
                "OnBeginSign\t3\tK,V,N,T,P\n"
                "OnBeginSplit\tC:\\\\dwg\\\\a.dxf_1.dwf\n"
                "OnEndSplit\n");
}

TEST(EventLog, ShowsProgressInPlaceAndLeavesTheSignStringAlone) {
  std::ostringstream progress;
  // With no event stream and no sign string, the On... calls must still be harmless and feed the
  // progress line alone.
  EventLog log(nullptr, &progress, std::nullopt);
  log.OnBeginScan(2);
  log.OnScan(2, 1);
  log.OnScan(2, 2);
  log.OnEndScan();
  log.FinishProgress();  // nothing more: the line is closed already
  EXPECT_EQ(progress.str(),
            "\rframes scanned: 0 of 2\rframes scanned: 1 of 2\rframes scanned: 2 of 2\n");

  std::string signString = "given";
  log.OnBeginSign(1, signString);
  EXPECT_EQ(signString, "given");
}

}  // namespace
}  // namespace korvelin::cli
