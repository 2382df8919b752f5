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

#include <string>
#include <string_view>

namespace korvelin::xml {

// The name as written: "prefix:local" for a name in a namespace with a prefix.
std::string QualifiedName(const xmlNode* node);
std::string QualifiedName(const xmlAttr* attribute);

// Whether the name as written is `name`, compared without building it.
bool HasQualifiedName(const xmlNode* node, std::string_view name);
bool HasQualifiedName(const xmlAttr* attribute, std::string_view name);

// The attribute's value, its text children joined.
std::string AttributeValue(const xmlAttr* attribute);

// Appends `node` and its subtree to `out`.
void AppendXml(std::string& out, const xmlNode* node);

}  // namespace korvelin::xml
