// The items of a comma-separated text, as the configuration ("DetailBarLocation") and the sign
// string write them.
//
// Not a CSV reader: there is no quoting and no escaping, and items are not trimmed. Pure
// function; thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvelin {

// The items between the commas, each kept exactly as written: two commas in a row give an empty
// item, a trailing comma one more empty item, and an empty text one empty item. A caller for
// which an empty text means no items at all says so before calling.
std::vector<std::string> SplitAtCommas(std::string_view text);

}  // namespace korvelin
