#include "xml/document.h"

#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "core/xml_text.h"
#include "platform/input_file.h"
#include "xml/characters.h"
#include "xml/node_arena.h"
#include "xml/serialisation_observer.h"
#include "xml/strict_reader.h"
#include "xml/writer.h"

namespace korvelin::xml {

static_assert(Document::kMaxInputBytes == kMaxInputBytes);
static_assert(Document::kMaxDepth == kMaxDepth);

namespace detail {

// One tree. Loading replaces the tree of a document, and nodes of the old tree keep it alive, so
// a handle never dangles.
struct Tree {
  explicit Tree(DocumentPointer parsed = nullptr) : doc(std::move(parsed)) {
    if (!doc) doc.reset(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
    if (!doc) throw std::bad_alloc();
    // Every name of the tree is held once, in the document's dictionary, which the document
    // frees with itself; a parsed document has one already.
    if (doc->dict == nullptr) doc->dict = xmlDictCreate();
    if (doc->dict == nullptr) throw std::bad_alloc();
    // Detached nodes (created and not yet appended, or removed) are kept under this element,
    // which belongs to the document but is never part of its tree.
    detached =
        xmlNewDocNode(doc.get(), nullptr, reinterpret_cast<const xmlChar*>("detached"), nullptr);
    if (detached == nullptr) throw std::bad_alloc();
  }
  ~Tree() { xmlFreeNode(detached); }  // before the document, whose names it may share
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  // A name checked as an XML name and interned in the dictionary.
  struct KeptName {
    std::string text;
    const xmlChar* interned = nullptr;
  };
  // The names this tree's nodes were last made with, each in the slot its length and end bytes
  // choose, so that making another element or attribute of a name in use neither checks nor
  // looks it up again.
  static constexpr std::size_t kKeptNames = 64;

  // Holds the nodes the tree makes itself; it outlives the document, which frees them.
  NodeArena arena;
  DocumentPointer doc;
  xmlNodePtr detached = nullptr;
  std::array<KeptName, kKeptNames> names;
};

struct DocumentData {
  std::shared_ptr<Tree> tree = std::make_shared<Tree>();
  LoadResult last{true, "", 0, 0, 0};
  std::uint64_t changes = 0;
};

struct NodeAccess {
  static Node Make(const std::shared_ptr<DocumentData>& owner, const std::shared_ptr<Tree>& tree,
                   xmlNodePtr node) {
    Node made;
    made.owner_ = owner;
    made.tree_ = tree;
    made.node_ = node;
    return made;
  }
  static xmlNodePtr Native(const Node& node) { return static_cast<xmlNodePtr>(node.node_); }
  static const std::shared_ptr<DocumentData>& Owner(const Node& node) { return node.owner_; }
  static const std::shared_ptr<Tree>& TreeOf(const Node& node) { return node.tree_; }
};

}  // namespace detail

namespace {

SerialisationObserver serialisationObserver = nullptr;

std::string Text(const xmlChar* text) {
  return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

[[noreturn]] void ThrowNothing(const char* operation) {
  throw XmlError(std::string("Object required: ") + operation + " on nothing");
}

void RequireName(std::string_view name, const char* what) {
  if (!IsXmlName(name)) {
    throw XmlError(std::string("Invalid procedure call or argument: \"") + ToXmlText(name) +
                   "\" is not a valid " + what + " name");
  }
}

// The nodes the model lists as children; anything else (a document type declaration) stays out.
bool IsListed(const xmlNode* node) {
  switch (node->type) {
    case XML_ELEMENT_NODE:
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
      return true;
    default:
      return false;
  }
}

// Links `child` (unlinked) as the last child of `parent`. libxml2's own xmlAddChild merges
// adjacent text nodes and frees the one added, which would leave a handle dangling.
void LinkLast(xmlNodePtr parent, xmlNodePtr child) {
  child->parent = parent;
  child->next = nullptr;
  child->prev = parent->last;
  if (parent->last != nullptr) {
    parent->last->next = child;
  } else {
    parent->children = child;
  }
  parent->last = child;
}

const xmlAttr* FindAttribute(const xmlNode* node, std::string_view name) {
  // Most attributes are told apart by their first byte (that of the name, without a prefix).
  const auto first = static_cast<xmlChar>(name.empty() ? 0 : name.front());
  for (const xmlAttr* a = node->properties; a != nullptr; a = a->next) {
    if (a->ns == nullptr && a->name[0] != first) continue;
    if (HasQualifiedName(a, name)) return a;
  }
  return nullptr;
}

// Checks `name`, interns it and keeps it in `kept`; throws XmlError when it is no XML name.
const xmlChar* KeepName(detail::Tree& tree, detail::Tree::KeptName& kept, std::string_view name,
                        const char* what) {
  RequireName(name, what);
  if (name.size() > static_cast<std::size_t>(INT_MAX)) throw std::bad_alloc();
  const xmlChar* interned = xmlDictLookup(
      tree.doc->dict, reinterpret_cast<const xmlChar*>(name.data()), static_cast<int>(name.size()));
  if (interned == nullptr) throw std::bad_alloc();
  kept.text.assign(name);
  kept.interned = interned;
  return interned;
}

// `name` interned in the tree's dictionary; throws XmlError when it is no XML name.
const xmlChar* TreeName(detail::Tree& tree, std::string_view name, const char* what) {
  if (name.empty()) RequireName(name, what);  // throws
  const auto front = static_cast<unsigned char>(name.front());
  const auto back = static_cast<unsigned char>(name.back());
  detail::Tree::KeptName& kept =
      tree.names[(name.size() * 31 + front * 7 + back) % detail::Tree::kKeptNames];
  if (kept.interned != nullptr && kept.text == name) return kept.interned;
  return KeepName(tree, kept, name, what);
}

// A new node of the tree, all its links empty, in storage the document frees as its own.
xmlNodePtr NewNode(detail::Tree& tree, xmlElementType type, const xmlChar* name) {
  auto* node = static_cast<xmlNodePtr>(tree.arena.Allocate());
  std::memset(node, 0, sizeof(xmlNode));
  node->type = type;
  node->name = name;
  node->doc = tree.doc.get();
  return node;
}

// A text node holding `text` (characters XML allows). A short text is kept in the node itself,
// in the two link fields a text node never uses, as the parser keeps one: libxml2 frees such a
// text with its node.
static_assert(offsetof(xmlNode, nsDef) == offsetof(xmlNode, properties) + sizeof(void*));
constexpr std::size_t kInlineText = 2 * sizeof(void*);
xmlNodePtr NewText(detail::Tree& tree, std::string_view text) {
  xmlNodePtr node = NewNode(tree, XML_TEXT_NODE, xmlStringText);
  if (text.size() < kInlineText) {
    auto* inline_text = reinterpret_cast<xmlChar*>(node) + offsetof(xmlNode, properties);
    std::memcpy(inline_text, text.data(), text.size());
    inline_text[text.size()] = 0;
    node->content = inline_text;
    return node;
  }
  auto* copy = static_cast<xmlChar*>(xmlMalloc(text.size() + 1));
  if (copy == nullptr) {
    xmlFree(node);
    throw std::bad_alloc();
  }
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = 0;
  node->content = copy;
  return node;
}

// A namespace declaration ("xmlns" or "xmlns:p") reads as an attribute, as in a scripting DOM.
std::optional<std::string> NamespaceDeclaration(const xmlNode* node, std::string_view name) {
  for (const xmlNs* ns = node->nsDef; ns != nullptr; ns = ns->next) {
    const std::string declared = ns->prefix ? "xmlns:" + Text(ns->prefix) : "xmlns";
    if (declared == name) return Text(ns->href);
  }
  return std::nullopt;
}

void Observe(const std::string& text) {
  if (serialisationObserver != nullptr && !text.empty()) serialisationObserver(text);
}

using detail::NodeAccess;

Node WrapIn(const std::shared_ptr<detail::DocumentData>& owner,
            const std::shared_ptr<detail::Tree>& tree, xmlNodePtr node) {
  return NodeAccess::Make(owner, tree, node);
}

// A handle on `node`, of the same document and tree as `like`.
Node Wrap(const Node& like, xmlNodePtr node) {
  return NodeAccess::Make(NodeAccess::Owner(like), NodeAccess::TreeOf(like), node);
}

// The node a handle refers to; throws on nothing.
xmlNodePtr Native(const Node& node) {
  if (node.IsNull()) ThrowNothing("node access");
  return NodeAccess::Native(node);
}

LoadResult Replace(detail::DocumentData& data, DocumentPointer doc, LoadResult result) {
  ++data.changes;
  data.tree = std::make_shared<detail::Tree>(result.ok ? std::move(doc) : nullptr);
  data.last = std::move(result);
  return data.last;
}

}  // namespace

void SetSerialisationObserver(SerialisationObserver observer) { serialisationObserver = observer; }

// ---- Node ----------------------------------------------------------------------------------

bool operator==(const Node& a, const Node& b) { return a.node_ == b.node_; }

NodeType Node::Type() const {
  switch (Native(*this)->type) {
    case XML_ELEMENT_NODE:
      return NodeType::kElement;
    case XML_TEXT_NODE:
      return NodeType::kText;
    case XML_CDATA_SECTION_NODE:
      return NodeType::kCData;
    case XML_COMMENT_NODE:
      return NodeType::kComment;
    case XML_PI_NODE:
      return NodeType::kProcessingInstruction;
    default:
      return NodeType::kOther;
  }
}

bool Node::IsElement() const { return Type() == NodeType::kElement; }

std::string Node::Name() const {
  const xmlNode* n = Native(*this);
  switch (n->type) {
    case XML_ELEMENT_NODE:
      return QualifiedName(n);
    case XML_PI_NODE:
      return Text(n->name);
    case XML_TEXT_NODE:
      return "#text";
    case XML_CDATA_SECTION_NODE:
      return "#cdata-section";
    case XML_COMMENT_NODE:
      return "#comment";
    default:
      return "#node";
  }
}

std::string Node::Value() const {
  const xmlNode* n = Native(*this);
  return n->type == XML_ELEMENT_NODE ? std::string() : Text(n->content);
}

std::vector<Node> Node::ChildNodes() const {
  std::vector<Node> children;
  children.reserve(ChildCount());
  for (xmlNodePtr child = Native(*this)->children; child != nullptr; child = child->next) {
    if (IsListed(child)) children.push_back(Wrap(*this, child));
  }
  return children;
}

std::size_t Node::ChildCount() const {
  std::size_t count = 0;
  for (const xmlNode* child = Native(*this)->children; child != nullptr; child = child->next) {
    if (IsListed(child)) ++count;
  }
  return count;
}

Node Node::ChildAt(std::size_t index) const {
  for (xmlNodePtr child = Native(*this)->children; child != nullptr; child = child->next) {
    if (!IsListed(child)) continue;
    if (index == 0) return Wrap(*this, child);
    --index;
  }
  return Node();
}

Node Node::FirstChild() const {
  for (xmlNodePtr child = Native(*this)->children; child != nullptr; child = child->next) {
    if (IsListed(child)) return Wrap(*this, child);
  }
  return Node();
}

Node Node::NextSibling() const {
  const xmlNode* node = Native(*this);
  // Nodes created and not appended, or removed, stand side by side under the tree's holder of
  // detached nodes, which is no parent of theirs.
  if (node->parent == tree_->detached) return Node();
  for (xmlNodePtr next = node->next; next != nullptr; next = next->next) {
    if (IsListed(next)) return Wrap(*this, next);
  }
  return Node();
}

Node Node::SelectSingleNode(std::string_view name) const {
  for (xmlNodePtr child = Native(*this)->children; child != nullptr; child = child->next) {
    if (child->type == XML_ELEMENT_NODE && HasQualifiedName(child, name)) {
      return Wrap(*this, child);
    }
  }
  return Node();
}

Node Node::Parent() const {
  xmlNodePtr parent = Native(*this)->parent;
  if (parent == nullptr || parent == tree_->detached || parent->type != XML_ELEMENT_NODE) {
    return Node();
  }
  return Wrap(*this, parent);
}

namespace {

// The element's attribute of that name, nullptr when it has none; throws XmlError for a node that
// has no attributes.
const xmlAttr* ElementAttribute(const Node& node, const xmlNode* n, std::string_view name) {
  if (n->type != XML_ELEMENT_NODE) {
    throw XmlError("Object doesn't support this property or method: a " + node.Name() +
                   " node has no attributes");
  }
  return FindAttribute(n, name);
}

}  // namespace

std::optional<std::string> Node::GetAttribute(std::string_view name) const {
  const xmlNode* n = Native(*this);
  const xmlAttr* a = ElementAttribute(*this, n, name);
  if (a == nullptr) return NamespaceDeclaration(n, name);
  // A value of one text node is copied once, into the result itself.
  if (const xmlChar* text = SingleText(a)) {
    return std::optional<std::string>(std::in_place, reinterpret_cast<const char*>(text));
  }
  return AttributeValue(a);
}

std::optional<std::string_view> Node::GetAttribute(std::string_view name,
                                                   std::string& buffer) const {
  const xmlNode* n = Native(*this);
  const xmlAttr* a = ElementAttribute(*this, n, name);
  if (a == nullptr) {
    std::optional<std::string> declared = NamespaceDeclaration(n, name);
    if (!declared) return std::nullopt;
    buffer = std::move(*declared);
    return std::string_view(buffer);
  }
  if (const xmlChar* text = SingleText(a))
    return std::string_view(reinterpret_cast<const char*>(text));
  buffer = AttributeValue(a);
  return std::string_view(buffer);
}

void Node::SetAttribute(std::string_view name, std::string_view value) {
  xmlNodePtr n = Native(*this);
  if (n->type != XML_ELEMENT_NODE) {
    throw XmlError("Object doesn't support this property or method: a " + Name() +
                   " node has no attributes");
  }
  // An attribute the element holds has a name already checked.
  auto* a = const_cast<xmlAttr*>(FindAttribute(n, name));
  ++owner_->changes;
  const xmlChar* newName = a == nullptr ? TreeName(*tree_, name, "attribute") : nullptr;
  // The value goes in as one text node, never read for entity references; plain text as it is,
  // anything else repaired first.
  xmlNodePtr content = XmlVerbatimLength(value, XmlEscaping::kNone) == value.size()
                           ? NewText(*tree_, value)
                           : NewText(*tree_, ToXmlText(value));
  if (a == nullptr) {
    try {
      a = static_cast<xmlAttrPtr>(tree_->arena.Allocate());
    } catch (const std::bad_alloc&) {
      xmlFreeNode(content);
      throw;
    }
    std::memset(a, 0, sizeof(xmlAttr));
    a->type = XML_ATTRIBUTE_NODE;
    a->name = newName;
    a->parent = n;
    a->doc = n->doc;
    // The last of the element's attributes, as a new attribute follows them all.
    if (n->properties == nullptr) {
      n->properties = a;
    } else {
      xmlAttrPtr last = n->properties;
      while (last->next != nullptr) last = last->next;
      last->next = a;
      a->prev = last;
    }
  }
  xmlFreeNodeList(a->children);
  content->parent = reinterpret_cast<xmlNodePtr>(a);
  a->children = content;
  a->last = content;
}

Node Node::AppendChild(const Node& child) {
  Append(child);
  return child;
}

void Node::Append(const Node& child) {
  xmlNodePtr node = Native(*this);
  if (child.IsNull()) {
    throw XmlError("Invalid procedure call or argument: cannot append nothing to <" + Name() + ">");
  }
  xmlNodePtr c = NodeAccess::Native(child);
  if (child.tree_ != tree_) {
    throw XmlError("Invalid procedure call or argument: the node belongs to another document");
  }
  for (xmlNodePtr up = node; up != nullptr; up = up->parent) {
    if (up == c) {
      throw XmlError("Invalid procedure call or argument: a node cannot contain itself");
    }
  }
  if (node->type != XML_ELEMENT_NODE || !IsListed(c)) {
    throw XmlError("Invalid procedure call or argument: <" + Name() + "> cannot hold a " +
                   child.Name() + " node");
  }
  ++owner_->changes;
  xmlUnlinkNode(c);
  LinkLast(node, c);
}

Node Node::RemoveChild(const Node& child) {
  xmlNodePtr node = Native(*this);
  if (child.IsNull() || child.tree_ != tree_ || NodeAccess::Native(child)->parent != node) {
    throw XmlError("Invalid procedure call or argument: the node is not a child of <" + Name() +
                   ">");
  }
  ++owner_->changes;
  xmlUnlinkNode(NodeAccess::Native(child));
  LinkLast(tree_->detached, NodeAccess::Native(child));
  return child;
}

std::string Node::Xml() const {
  std::string out;
  AppendXml(out, Native(*this));
  Observe(out);
  return out;
}

Document Node::OwnerDocument() const {
  Native(*this);  // throws on nothing
  return Document(owner_);
}

// ---- Document ------------------------------------------------------------------------------

Document::Document() : data_(std::make_shared<detail::DocumentData>()) {}
Document::~Document() = default;
Document::Document(const Document&) = default;
Document& Document::operator=(const Document&) = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::Document(std::shared_ptr<detail::DocumentData> data) : data_(std::move(data)) {}

LoadResult Document::LoadFile(const std::string& path) {
  // Only a regular file is read, never waiting on a FIFO or a device, and reading stops once the
  // file is past the bound.
  std::string content;
  try {
    content = platform::ReadInputFile(path, "XML file", kMaxInputBytes,
                                      std::to_string(kMaxInputBytes / (1024 * 1024)) + " MiB");
  } catch (const platform::InputFileError& error) {
    return Replace(*data_, nullptr, LoadResult{false, error.what(), 0, 0, 0});
  }
  LoadResult result;
  DocumentPointer doc = ReadStrictly(content, result);
  if (!result.ok) result.description = "\"" + path + "\": " + result.description;
  return Replace(*data_, std::move(doc), std::move(result));
}

LoadResult Document::LoadXml(std::string_view text) {
  LoadResult result;
  DocumentPointer doc = ReadStrictly(text, result);
  return Replace(*data_, std::move(doc), std::move(result));
}

const LoadResult& Document::LastLoad() const { return data_->last; }

std::uint64_t Document::ChangeCount() const { return data_->changes; }

Node Document::DocumentElement() const {
  xmlNodePtr root = xmlDocGetRootElement(data_->tree->doc.get());
  return root ? WrapIn(data_, data_->tree, root) : Node();
}

Node Document::CreateElement(std::string_view name) {
  if (name.empty()) throw XmlError("Invalid procedure call or argument: an empty element name");
  detail::Tree& tree = *data_->tree;
  xmlNodePtr node = NewNode(tree, XML_ELEMENT_NODE, TreeName(tree, name, "element"));
  LinkLast(tree.detached, node);
  return WrapIn(data_, data_->tree, node);
}

std::string Document::Xml() const {
  std::string out;
  for (const xmlNode* child = data_->tree->doc->children; child != nullptr; child = child->next) {
    if (IsListed(child)) AppendXml(out, child);
  }
  Observe(out);
  return out;
}

}  // namespace korvelin::xml
