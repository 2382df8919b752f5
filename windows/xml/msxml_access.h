// The MSXML objects behind the XML layer's handles in the Windows build, for the automation
// boundary: the result document and the elements of events cross it as the very MSXML objects the
// component works on, and elements a client passes in become handles on the client's own objects.
//
// Only the Windows build has these; the component itself never calls them. Apartment-threaded
// like the documents.
#pragma once

#include <windows.h>

#include <msxml2.h>

#include "xml/document.h"

namespace korvelin::xml::msxml {

// The node a handle refers to (AddRef'd), or nullptr for nothing.
IXMLDOMNode* NativeNode(const Node& node);
// The element a handle refers to (AddRef'd), or nullptr for nothing or a node of another kind.
IXMLDOMElement* NativeElement(const Node& node);
// The document a handle refers to (AddRef'd).
IXMLDOMDocument2* NativeDocument(const Document& document);

// A handle on a node a client holds; nothing for nullptr. Its owner document is the node's own.
// Throws XmlError when the node's document cannot be read.
Node WrapNode(IXMLDOMNode* node);

}  // namespace korvelin::xml::msxml
