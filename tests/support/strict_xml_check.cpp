// Compiled into every test program that links the test support: each text the XML layer
// serialises (every result document and every element handed to an event) is read back by the
// strict reader (strict_xml.h), and a text it refuses fails the running test.
#include <string>
#include <string_view>

#include "tests/support/strict_xml.h"
#include "xml/serialisation_observer.h"

namespace {

const bool installed = [] {
  korvelin::xml::SetSerialisationObserver(
      [](std::string_view text) { korvelin::testing::ExpectStrictXml(text, "serialised XML"); });
  return true;
}();

}  // namespace
