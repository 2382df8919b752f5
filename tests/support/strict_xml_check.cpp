// Compiled into every test program that links the test support: each text the XML layer
// serialises (every result document and every element handed to an event) is read back by
// libxml2 with its plain options, a strict XML 1.0 reader that recovers from nothing and loads
// nothing, and a text it refuses fails the running test.
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "xml/serialisation_observer.h"

namespace {

void ReadBackStrictly(std::string_view text) {
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (doc != nullptr) {
    xmlFreeDoc(doc);
    return;
  }
  const xmlError* error = xmlGetLastError();
  ADD_FAILURE() << "serialised XML is not well-formed ("
                << (error && error->message ? error->message : "no reason")
                << "): " << std::string(text.substr(0, 2000));
}

const bool installed = [] {
  korvelin::xml::SetSerialisationObserver(ReadBackStrictly);
  return true;
}();

}  // namespace
