/*
 * Builds event lines by escaping arguments one at a time and joining them with raw tabs.
 */
#include "core/event_line.h"

namespace korvelin {

std::string EscapeEventArgument(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      // Escaping the backslash itself keeps a real tab distinct from a backslash followed by "t"
      // in the argument.
      case '\\':
        out += "\\\\";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string EventLine(std::string_view name, const std::vector<std::string>& arguments) {
  std::string line(name);
  for (const std::string& argument : arguments) {
    line += '\t';
    line += EscapeEventArgument(argument);
  }
  return line;
}

}  // namespace korvelin
