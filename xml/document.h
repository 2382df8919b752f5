// A small XML document object model over libxml2, with what the component asks of an XML platform.
//
// Document and Node are shared handles, like the references of a scripting DOM: copying one copies
// the reference, and a node keeps its document alive. A default Node is "nothing".
//
// - Loading (from a file or a text) is complete before it returns and never throws. The input must
//   be a well-formed XML 1.0 document (xml/strict_reader.h says how strictly it is read: declared
//   encodings honoured, internal entities expanded, nothing outside the input ever loaded, size
//   and depth bounded while reading); anything else leaves a document without a root element,
//   and the load's outcome says why and where.
// - Whitespace-only text between elements is dropped on loading; comments, processing
//   instructions and non-blank text stay as child nodes, in document order.
// - Elements created by a document stand outside its tree until appended; a removed child keeps
//   living, detached, as long as a handle refers to it.
// - Attributes read as text; a missing attribute is told apart from an empty one. A value set
//   holds only characters XML 1.0 allows: any other (a control character, U+0000, U+FFFE,
//   U+FFFF, a byte that is no UTF-8) is stored as U+FFFD, so serialised text is always
//   well-formed and nothing after a U+0000 is lost.
//
// Failures (an operation on nothing, attributes of a node that has none, appending nothing,
// removing a node that is not a child, a name that is no XML name) throw XmlError. Not thread
// safe: one thread per document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/failure.h"
#include "xml/load_result.h"

namespace korvelin::xml {

class XmlError : public Failure {
 public:
  using Failure::Failure;
};

namespace detail {
struct DocumentData;
struct Tree;
struct NodeAccess;
}  // namespace detail

enum class NodeType { kElement, kText, kCData, kComment, kProcessingInstruction, kOther };

class Document;

class Node {
 public:
  Node() = default;  // nothing
  ~Node() = default;
  Node(const Node&) = default;
  Node& operator=(const Node&) = default;
  // A handle moved from is nothing.
  Node(Node&& other) noexcept
      : owner_(std::move(other.owner_)),
        tree_(std::move(other.tree_)),
        node_(std::exchange(other.node_, nullptr)) {}
  Node& operator=(Node&& other) noexcept {
    if (this != &other) {
      owner_ = std::move(other.owner_);
      tree_ = std::move(other.tree_);
      node_ = std::exchange(other.node_, nullptr);
    }
    return *this;
  }

  bool IsNull() const { return node_ == nullptr; }
  explicit operator bool() const { return !IsNull(); }

  // The same node of the same document.
  friend bool operator==(const Node& a, const Node& b);

  // Everything below throws XmlError on nothing.
  NodeType Type() const;
  bool IsElement() const;
  // The element's name; "#comment", "#text", "#cdata-section" or the target for other nodes.
  std::string Name() const;
  // The text of a text, comment or processing-instruction node; "" for an element.
  std::string Value() const;

  // The child nodes in document order, every kind included.
  std::vector<Node> ChildNodes() const;
  std::size_t ChildCount() const;
  // The child node at a 0-based position; nothing past the end.
  Node ChildAt(std::size_t index) const;
  // The first of the child nodes, and the node after this one among its parent's: a walk over
  // the children without listing them. Nothing at the end, and nothing after a node that stands
  // outside the tree.
  Node FirstChild() const;
  Node NextSibling() const;
  // The first child element with that exact name (a relative single-step selection); nothing if
  // there is none.
  Node SelectSingleNode(std::string_view name) const;
  // The parent node; nothing for a detached node or the root.
  Node Parent() const;

  // The attribute's value, or nullopt when the element has no such attribute. Throws XmlError for
  // a node that has no attributes (anything but an element).
  std::optional<std::string> GetAttribute(std::string_view name) const;
  // The same value without a copy where the node holds it as one text: the view is valid until
  // the attribute is next set or `buffer` changes, and points into `buffer` when the value had to
  // be put together (or, in the Windows build, converted). Fails as GetAttribute does.
  std::optional<std::string_view> GetAttribute(std::string_view name, std::string& buffer) const;
  // Sets (adds or replaces) an attribute, its value repaired as ToXmlText does (core/xml_text.h).
  // Throws XmlError for a node other than an element or a name that is no XML name.
  void SetAttribute(std::string_view name, std::string_view value);

  // Appends `child` as the last child and returns it. A child that stands elsewhere in the same
  // document is moved. Throws XmlError (invalid argument) for nothing, a node of another document,
  // or the node itself or one of its ancestors.
  Node AppendChild(const Node& child);
  // AppendChild without the handle it returns, for building a document node by node: a handle
  // made and dropped costs two reference counts up and down.
  void Append(const Node& child);
  // Removes `child` from this node's children and returns it, detached. Throws XmlError (invalid
  // argument) when `child` is nothing or not a child of this node.
  Node RemoveChild(const Node& child);

  // The node serialised as XML text, without declaration or added whitespace.
  std::string Xml() const;

  Document OwnerDocument() const;

 private:
  friend class Document;
  friend struct detail::NodeAccess;

  // The document, what keeps the node alive (the tree it stands in; in the Windows build, the
  // node's own object) and the node itself, all held in the handle: a handle is two references
  // and a pointer, with no allocation of its own. All empty for nothing.
  std::shared_ptr<detail::DocumentData> owner_;
  std::shared_ptr<detail::Tree> tree_;
  void* node_ = nullptr;
};

// An element handle. Elements are nodes; the alias names what a parameter expects.
using Element = Node;

class Document {
 public:
  // A new, empty document without a root element.
  Document();
  ~Document();
  Document(const Document&);
  Document& operator=(const Document&);
  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;

  // Inputs larger than this are refused as if malformed, so that no outside file can exhaust
  // memory through the configuration or the sign list; a file is refused once it is read past it.
  static constexpr std::size_t kMaxInputBytes = 64u * 1024u * 1024u;
  // Elements nested deeper than this (the root element is level 1) are refused as if malformed.
  static constexpr std::size_t kMaxDepth = 256;

  // Replaces the content by the file's. Never throws: a failed load leaves no root element. Only
  // a regular file is read: a directory, a FIFO or a device is refused as what it is, without
  // waiting on it.
  LoadResult LoadFile(const std::string& path);
  // Replaces the content by the text's. Never throws: a failed load leaves no root element.
  LoadResult LoadXml(std::string_view text);
  // The outcome of the last load (ok with nothing loaded for a new document).
  const LoadResult& LastLoad() const;
  // How many times the content has changed through this layer since the document was made: each
  // load, attribute set and node appended or removed counts. What was read of the document still
  // holds while the count is the same.
  std::uint64_t ChangeCount() const;

  // The root element, or nothing.
  Node DocumentElement() const;
  // A new element of this document, standing outside its tree. Throws XmlError for a name that
  // is no XML name.
  Node CreateElement(std::string_view name);
  // The document's nodes serialised as XML text, without declaration or added whitespace.
  std::string Xml() const;

  friend bool operator==(const Document& a, const Document& b) { return a.data_ == b.data_; }

 private:
  friend class Node;
  explicit Document(std::shared_ptr<detail::DocumentData> data);

  std::shared_ptr<detail::DocumentData> data_;
};

}  // namespace korvelin::xml
