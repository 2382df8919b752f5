// One observer, for the whole process, of every text the XML layer serialises (Document::Xml and
// Node::Xml, each non-empty result once).
//
// The test suite installs one that re-parses each text with a strict reader, so that no result
// document or event argument it produces can be malformed unnoticed. Production code installs
// none. Set it before any thread serialises and leave it alone while one does.
#pragma once

#include <string_view>

namespace korvelin::xml {

using SerialisationObserver = void (*)(std::string_view xml);

// Installs `observer`, or none with nullptr.
void SetSerialisationObserver(SerialisationObserver observer);

}  // namespace korvelin::xml
