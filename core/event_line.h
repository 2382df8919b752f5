// The line an event is written as, by the event file of `korvelin run` and by every other client
// whose record of a run is compared with it: the event's name, then its arguments, each after a
// tab. Tabs, line breaks and backslashes inside an argument are written as \t, \n, \r and \\, so
// that every event stays on one line and the line splits back into its arguments at the tabs.
//
// Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvelin {

// `text` with tab, CR, LF and backslash written as \t, \r, \n and \\.
std::string EscapeEventArgument(std::string_view text);

// The line of the event called `name` with `arguments` (given as text, unescaped), without a line
// end.
std::string EventLine(std::string_view name, const std::vector<std::string>& arguments);

}  // namespace korvelin
