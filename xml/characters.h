// The names an XML 1.0 document can hold; its characters and the repair of text that holds
// others are core/xml_text.h, shared with the plots that write XML. Pure functions: any thread.
#pragma once

#include <string_view>

namespace korvelin::xml {

// True when `name` is an XML 1.0 name (element or attribute), with at most one colon between a
// prefix and a local part.
bool IsXmlName(std::string_view name);

}  // namespace korvelin::xml
