/*
 * Cuts a text at its commas in one pass from left to right.
 */
#include "core/comma_split.h"

namespace korvelin {

std::vector<std::string> SplitAtCommas(std::string_view text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) {
      // After a trailing comma `start` equals the size, where substr still gives an empty item.
      items.emplace_back(text.substr(start));
      return items;
    }
    items.emplace_back(text.substr(start, comma - start));
    start = comma + 1;
  }
}

}  // namespace korvelin
