#include "xml/writer.h"

#include <string_view>

#include "core/xml_text.h"

namespace korvelin::xml {

namespace {

std::string_view Text(const xmlChar* text) {
  return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

void AppendEscaped(std::string& out, std::string_view raw, bool inAttribute) {
  AppendXmlEscaped(out, raw, inAttribute ? XmlEscaping::kAttribute : XmlEscaping::kText);
}

void AppendPrefixed(std::string& out, const xmlNs* ns, const xmlChar* name) {
  if (ns != nullptr && ns->prefix != nullptr) {
    out += Text(ns->prefix);
    out += ':';
  }
  out += Text(name);
}

void AppendStartTag(std::string& out, const xmlNode* node) {
  out += '<';
  AppendPrefixed(out, node->ns, node->name);
  for (const xmlNs* ns = node->nsDef; ns != nullptr; ns = ns->next) {
    out += ns->prefix ? " xmlns:" : " xmlns";
    out += Text(ns->prefix);
    out += "=\"";
    AppendEscaped(out, Text(ns->href), true);
    out += '"';
  }
  for (const xmlAttr* a = node->properties; a != nullptr; a = a->next) {
    out += ' ';
    AppendPrefixed(out, a->ns, a->name);
    out += "=\"";
    // A value the model set is one text node, escaped where it lies.
    const xmlNode* only = a->children;
    if (only != nullptr && only->next == nullptr && only->type == XML_TEXT_NODE) {
      AppendEscaped(out, Text(only->content), true);
    } else {
      AppendEscaped(out, AttributeValue(a), true);
    }
    out += '"';
  }
}

// Content that the parser checked or the document model built (comments and processing
// instructions come only from parsed input), written as it stands once its characters are safe.
void AppendLeaf(std::string& out, const xmlNode* node) {
  switch (node->type) {
    case XML_TEXT_NODE:
      AppendEscaped(out, Text(node->content), false);
      break;
    case XML_CDATA_SECTION_NODE:
      out += "<![CDATA[";
      out += ToXmlText(Text(node->content));
      out += "]]>";
      break;
    case XML_COMMENT_NODE:
      out += "<!--";
      out += ToXmlText(Text(node->content));
      out += "-->";
      break;
    case XML_PI_NODE:
      out += "<?";
      out += Text(node->name);
      if (node->content != nullptr && *node->content != 0) {
        out += ' ';
        out += ToXmlText(Text(node->content));
      }
      out += "?>";
      break;
    default:
      break;  // a document type declaration or anything else the model never lists
  }
}

}  // namespace

std::string QualifiedName(const xmlNode* node) {
  std::string name;
  AppendPrefixed(name, node->ns, node->name);
  return name;
}

std::string QualifiedName(const xmlAttr* attribute) {
  std::string name;
  AppendPrefixed(name, attribute->ns, attribute->name);
  return name;
}

std::string AttributeValue(const xmlAttr* attribute) {
  const xmlNode* only = attribute->children;
  if (only != nullptr && only->next == nullptr && only->type == XML_TEXT_NODE) {
    return std::string(Text(only->content));
  }
  std::string value;
  for (const xmlNode* child = attribute->children; child != nullptr; child = child->next) {
    if (child->type == XML_TEXT_NODE) value += Text(child->content);
  }
  return value;
}

void AppendXml(std::string& out, const xmlNode* node) {
  // Iterative, so that no tree, however deep, can exhaust the stack.
  const xmlNode* const top = node;
  const xmlNode* current = node;
  while (current != nullptr) {
    if (current->type == XML_ELEMENT_NODE) {
      AppendStartTag(out, current);
      if (current->children != nullptr) {
        out += '>';
        current = current->children;
        continue;
      }
      out += "/>";
    } else {
      AppendLeaf(out, current);
    }
    // Close every element whose last child this was, up to the next sibling.
    while (current != top && current->next == nullptr) {
      current = current->parent;
      out += "</";
      AppendPrefixed(out, current->ns, current->name);
      out += '>';
    }
    current = current == top ? nullptr : current->next;
  }
}

}  // namespace korvelin::xml
