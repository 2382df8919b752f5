// Serialises a libxml2 node as XML 1.0 text: no declaration, no added whitespace, empty elements
// in the short form (<Pick/>).
//
// Attribute values escape &, < and " and write tab, line feed and carriage return as character
// references, so that a re-parse gives the value back unchanged; text escapes &, < and > and a
// carriage return. Every text written passes through ToXmlText (core/xml_text.h), so the output
// is well-formed whatever a value holds. A document type declaration is not written: the
// entities it declares are already expanded in the tree.
//
// Not the parser (xml/strict_reader.h). Reads the tree only: any thread that may read it.
#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace korvelin::xml {

// The name as written: "prefix:local" for a name in a namespace with a prefix.
std::string QualifiedName(const xmlNode* node);
std::string QualifiedName(const xmlAttr* attribute);

// Whether "prefix:local" (or "local" without a prefix) is `name`, compared byte by byte where it
// lies, so that a name that differs is told apart at its first differing byte.
inline bool IsWrittenAs(const xmlNs* ns, const xmlChar* local, std::string_view name) {
  std::size_t at = 0;
  if (ns != nullptr && ns->prefix != nullptr) {
    for (const xmlChar* p = ns->prefix; *p != 0; ++p, ++at) {
      if (at == name.size() || static_cast<unsigned char>(name[at]) != *p) return false;
    }
    if (at == name.size() || name[at] != ':') return false;
    ++at;
  }
  for (; at < name.size(); ++at, ++local) {
    if (*local == 0 || *local != static_cast<unsigned char>(name[at])) return false;
  }
  return *local == 0;
}

// Whether the name as written is `name`, compared without building it.
inline bool HasQualifiedName(const xmlNode* node, std::string_view name) {
  return IsWrittenAs(node->ns, node->name, name);
}
inline bool HasQualifiedName(const xmlAttr* attribute, std::string_view name) {
  return IsWrittenAs(attribute->ns, attribute->name, name);
}

// The text of an attribute whose value is one text node, as every value the model sets is;
// nullptr otherwise.
inline const xmlChar* SingleText(const xmlAttr* attribute) {
  const xmlNode* only = attribute->children;
  if (only != nullptr && only->next == nullptr && only->type == XML_TEXT_NODE) return only->content;
  return nullptr;
}

// The attribute's value, its text children joined.
std::string AttributeValue(const xmlAttr* attribute);

// Appends `node` and its subtree to `out`.
void AppendXml(std::string& out, const xmlNode* node);

}  // namespace korvelin::xml
