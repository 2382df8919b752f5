// The command line's grammar: what each argument list parses to, and the usage errors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/arguments.h"

namespace korvelin::cli {
namespace {

using ::testing::HasSubstr;

// A value may follow its option as the next argument or after "=". Both forms are mixed in one
// list, so reading one must not upset the position of the next.
TEST(Arguments, RunTakesEveryOptionInBothSpellings) {
  const Command command =
      ParseArguments({"run", "d.dxf", "--config", "c.xml", "--pick", "--sign", "--split",
                      "--signs=s.xml", "--sign-string", "K,V,N,T,P", "--events", "-",
                      "--output=out.xml", "--fonts", "f1", "--fonts=f2"});
  // The pointer refers into command, which therefore has to stay alive as a named variable.
  const auto* run = std::get_if<RunOptions>(&command);
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->drawing, "d.dxf");
  EXPECT_EQ(run->configFile, "c.xml");
  EXPECT_TRUE(run->pick && run->sign && run->split);
  EXPECT_EQ(run->signsFile, "s.xml");
  EXPECT_EQ(run->signString, "K,V,N,T,P");
  // A lone "-" is accepted as the value of --events although it begins like an option.
  EXPECT_EQ(run->eventsFile, "-");
  EXPECT_EQ(run->outputFile, "out.xml");
  EXPECT_EQ(run->fontFolders, (std::vector<std::string>{"f1", "f2"}));  // --fonts repeats

  // std::get throws when the parser returned something other than RunOptions, so an unexpected
  // usage error fails the test here.
  const auto plain = std::get<RunOptions>(ParseArguments({"run", "d.dxf"}));
  EXPECT_EQ(plain.configFile, "");
  EXPECT_FALSE(plain.pick || plain.sign || plain.split);
  // These four are tested for presence, so an option left out can be told from one given an empty
  // value. The configuration file has no such distinction: left out, it is simply empty.
  EXPECT_FALSE(plain.signsFile || plain.signString || plain.eventsFile || plain.outputFile);
  // An empty sign string is a value, not a missing one.
  EXPECT_EQ(std::get<RunOptions>(ParseArguments({"run", "d.dxf", "--sign-string", ""})).signString,
            "");
}

TEST(Arguments, PlotTakesAWindowAndAnOutput) {
  const auto plot = std::get<PlotOptions>(
      ParseArguments({"plot", "d.dxf", "--window", "-1.5,2,3e1,40", "--output", "o.DWF"}));
  // The window is read as x1, y1, x2, y2. A leading minus sign does not make it an option, and
  // exponents are allowed: 3e1 gives 30. The upper-case ".DWF" shows that the output's extension
  // is matched without case.
  EXPECT_EQ(plot.x1, -1.5);
  EXPECT_EQ(plot.y1, 2);
  EXPECT_EQ(plot.x2, 30);
  EXPECT_EQ(plot.y2, 40);
  EXPECT_FALSE(plot.activeLayout);
  EXPECT_TRUE(plot.haveWindow);
  // A named layout may go without a window: its extents are plotted.
  const auto layout = std::get<PlotOptions>(
      ParseArguments({"plot", "d.dxf", "--layout", "Sheet 1", "--output", "o.svg"}));
  EXPECT_EQ(layout.layout, "Sheet 1");
  // The flag is what tells "no window given" from a window with real coordinates, so code that
  // plots must look at it before it uses x1 to y2.
  EXPECT_FALSE(layout.haveWindow);
}

// Help wins over the checks for required arguments: "run --help" names no drawing and still gives
// the help text, not the "no drawing" error.
TEST(Arguments, HelpIsAskedForPerCommand) {
  EXPECT_THAT(std::get<HelpRequest>(ParseArguments({"--help"})).text, HasSubstr("Commands:"));
  EXPECT_THAT(std::get<HelpRequest>(ParseArguments({"run", "--help"})).text,
              HasSubstr("--sign-string"));
  EXPECT_THAT(std::get<HelpRequest>(ParseArguments({"plot", "-h"})).text, HasSubstr("--window"));
}

TEST(Arguments, UsageErrorsNameTheArgumentAtFault) {
  // Each row pairs an argument list with a fragment its message must contain. A window needs
  // exactly four numbers, so three, five or a letter are refused, and the whole text is quoted
  // back. An option such as --pick may be given once, unlike --fonts. An empty --layout= counts as
  // a missing name, whereas an empty --sign-string is a value.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, "no command"},
      {{"draw"}, "\"draw\""},
      {{"run"}, "no drawing"},
      {{"run", "a.dxf", "b.dxf"}, "\"b.dxf\""},
      {{"run", "a.dxf", "--output"}, "--output needs a value"},
      {{"run", "a.dxf", "--fonts"}, "--fonts needs a value"},
      {{"run", "a.dxf", "--pick", "--pick"}, "--pick was given more than once"},
      {{"run", "a.dxf", "--pick=yes"}, "--pick takes no value"},
      {{"run", "a.dxf", "--verbose"}, "unknown option --verbose"},
      {{"plot", "a.dxf", "--output", "o.svg"}, "--window"},
      {{"plot", "a.dxf", "--window", "1,2,3", "--output", "o.svg"}, "\"1,2,3\""},
      {{"plot", "a.dxf", "--window", "1,2,3,x", "--output", "o.svg"}, "\"1,2,3,x\""},
      {{"plot", "a.dxf", "--window", "1,2,3,4,5", "--output", "o.svg"}, "\"1,2,3,4,5\""},
      {{"plot", "a.dxf", "--window", "1,2,3,4", "--output", "o.pdf"}, ".svg or .dwf"},
      {{"plot", "a.dxf", "--output", "o.svg", "--layout"}, "--layout needs a layout name"},
      {{"plot", "a.dxf", "--output", "o.svg", "--layout="}, "--layout needs a layout name"},
      {{"plot", "a.dxf", "--layout", "L", "--active-layout", "--output", "o.svg"}, "give one"},
  };
  for (const auto& [arguments, message] : cases) {
    // The parsed command is kept in a variable because error points into it.
    const Command command = ParseArguments(arguments);
    const auto* error = std::get_if<UsageError>(&command);
    // A list that parses without error fails here, and the message prints the arguments so the row
    // can be found.
    ASSERT_NE(error, nullptr) << ::testing::PrintToString(arguments);
    EXPECT_THAT(error->message, HasSubstr(message)) << ::testing::PrintToString(arguments);
  }
}

}  // namespace
}  // namespace korvelin::cli
