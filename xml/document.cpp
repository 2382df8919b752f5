#include "xml/document.h"

#include <fstream>
#include <pugixml.hpp>
#include <sstream>
#include <string_view>
#include <unordered_set>

namespace korvelin::xml {
namespace detail {

// One parsed tree. Loading replaces the tree of a document, and nodes of the old tree keep it
// alive, so a handle never dangles.
struct Tree {
  Tree() { detached = doc.append_child(kDetachedName); }

  // Detached nodes (created and not yet appended, or removed) are kept under this element, which
  // is never listed as a child of the document nor serialised.
  static constexpr const char* kDetachedName =
      "\x01"
      "detached";

  pugi::xml_document doc;
  pugi::xml_node detached;
};

struct DocumentData {
  std::shared_ptr<Tree> tree = std::make_shared<Tree>();
  LoadResult last{true, "", 0};
};

struct NodeRef {
  std::shared_ptr<DocumentData> owner;
  std::shared_ptr<Tree> tree;
  pugi::xml_node node;
};

struct NodeAccess {
  static Node Make(NodeRef ref) { return Node(std::make_unique<NodeRef>(std::move(ref))); }
};

}  // namespace detail

namespace {

constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_comments | pugi::parse_pi;
constexpr unsigned kFormat = pugi::format_raw | pugi::format_no_declaration;

bool IsDetachedHolder(const pugi::xml_node& node) {
  return node.type() == pugi::node_element &&
         std::string_view(node.name()) == detail::Tree::kDetachedName;
}

[[noreturn]] void ThrowNothing(const char* operation) {
  throw XmlError(std::string("Object required: ") + operation + " on nothing");
}

std::size_t Depth(const pugi::xml_node& root) {
  // Iterative walk: the depth check itself must not recurse on a hostile input.
  std::size_t max_depth = 0;
  std::size_t depth = 0;
  pugi::xml_node node = root.first_child();
  while (node) {
    if (node.first_child()) {
      node = node.first_child();
      ++depth;
      if (depth > max_depth) max_depth = depth;
      continue;
    }
    while (node && !node.next_sibling() && node != root) {
      node = node.parent();
      --depth;
    }
    if (!node || node == root) break;
    node = node.next_sibling();
  }
  return max_depth;
}

// The well-formedness rules the parser leaves to its caller: one top-level element, and no
// attribute twice on one element. Returns a description and sets `offset`, or "" when both hold.
std::string WellFormednessFault(const pugi::xml_document& doc, std::size_t& offset) {
  bool seenRoot = false;
  for (pugi::xml_node child = doc.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    if (seenRoot) {
      offset = static_cast<std::size_t>(child.offset_debug());
      return "only one top-level element is allowed";
    }
    seenRoot = true;
  }
  // Iterative walk in document order, like Depth.
  std::unordered_set<std::string_view> names;
  pugi::xml_node node = doc.first_child();
  while (node) {
    if (node.type() == pugi::node_element && node.first_attribute()) {
      names.clear();
      for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        if (!names.insert(a.name()).second) {
          offset = static_cast<std::size_t>(node.offset_debug());
          return "attribute \"" + std::string(a.name()) + "\" appears twice on <" + node.name() +
                 ">";
        }
      }
    }
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node && !node.next_sibling()) node = node.parent();
    if (node) node = node.next_sibling();
  }
  return {};
}

LoadResult Finish(detail::DocumentData& data, std::shared_ptr<detail::Tree> tree,
                  const pugi::xml_parse_result& parsed, std::size_t size) {
  LoadResult result;
  std::string fault;
  if (!parsed) {
    result.description = parsed.description();
    result.offset = static_cast<std::size_t>(parsed.offset);
  } else if (Depth(tree->doc) > Document::kMaxDepth) {
    result.description = "elements are nested deeper than " + std::to_string(Document::kMaxDepth);
  } else if (!(fault = WellFormednessFault(tree->doc, result.offset)).empty()) {
    result.description = fault;
  } else if (!tree->doc.document_element()) {
    result.description = "no root element";
    result.offset = size;
  } else {
    result.ok = true;
  }
  if (!result.ok) {
    tree = std::make_shared<detail::Tree>();
  } else {
    tree->detached = tree->doc.append_child(detail::Tree::kDetachedName);
  }
  data.tree = std::move(tree);
  data.last = result;
  return result;
}

}  // namespace

// ---- Node ----------------------------------------------------------------------------------

Node::Node() = default;
Node::~Node() = default;
Node::Node(const Node& other)
    : ref_(other.ref_ ? std::make_unique<detail::NodeRef>(*other.ref_) : nullptr) {}
Node& Node::operator=(const Node& other) {
  if (this != &other) {
    ref_ = other.ref_ ? std::make_unique<detail::NodeRef>(*other.ref_) : nullptr;
  }
  return *this;
}
Node::Node(Node&&) noexcept = default;
Node& Node::operator=(Node&&) noexcept = default;
Node::Node(std::unique_ptr<detail::NodeRef> ref) : ref_(std::move(ref)) {}

bool Node::IsNull() const { return !ref_ || !ref_->node; }

bool operator==(const Node& a, const Node& b) {
  if (a.IsNull() || b.IsNull()) return a.IsNull() == b.IsNull();
  return a.ref_->node == b.ref_->node;
}

const detail::NodeRef& Node::Ref() const {
  if (IsNull()) ThrowNothing("node access");
  return *ref_;
}

namespace {

Node Wrap(const detail::NodeRef& like, pugi::xml_node node);

}  // namespace

NodeType Node::Type() const {
  switch (Ref().node.type()) {
    case pugi::node_element:
      return NodeType::kElement;
    case pugi::node_pcdata:
      return NodeType::kText;
    case pugi::node_cdata:
      return NodeType::kCData;
    case pugi::node_comment:
      return NodeType::kComment;
    case pugi::node_pi:
      return NodeType::kProcessingInstruction;
    default:
      return NodeType::kOther;
  }
}

bool Node::IsElement() const { return Type() == NodeType::kElement; }

std::string Node::Name() const {
  const pugi::xml_node& n = Ref().node;
  switch (n.type()) {
    case pugi::node_element:
    case pugi::node_pi:
      return n.name();
    case pugi::node_pcdata:
      return "#text";
    case pugi::node_cdata:
      return "#cdata-section";
    case pugi::node_comment:
      return "#comment";
    default:
      return "#node";
  }
}

std::string Node::Value() const {
  const pugi::xml_node& n = Ref().node;
  return n.type() == pugi::node_element ? std::string() : std::string(n.value());
}

std::vector<Node> Node::ChildNodes() const {
  const detail::NodeRef& ref = Ref();
  std::vector<Node> children;
  for (pugi::xml_node child = ref.node.first_child(); child; child = child.next_sibling()) {
    if (IsDetachedHolder(child)) continue;
    children.push_back(Wrap(ref, child));
  }
  return children;
}

std::size_t Node::ChildCount() const {
  std::size_t count = 0;
  for (pugi::xml_node child = Ref().node.first_child(); child; child = child.next_sibling()) {
    if (!IsDetachedHolder(child)) ++count;
  }
  return count;
}

Node Node::ChildAt(std::size_t index) const {
  const detail::NodeRef& ref = Ref();
  for (pugi::xml_node child = ref.node.first_child(); child; child = child.next_sibling()) {
    if (IsDetachedHolder(child)) continue;
    if (index == 0) return Wrap(ref, child);
    --index;
  }
  return Node();
}

Node Node::SelectSingleNode(std::string_view name) const {
  const detail::NodeRef& ref = Ref();
  for (pugi::xml_node child = ref.node.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element && !IsDetachedHolder(child) &&
        name == std::string_view(child.name())) {
      return Wrap(ref, child);
    }
  }
  return Node();
}

Node Node::Parent() const {
  const detail::NodeRef& ref = Ref();
  pugi::xml_node parent = ref.node.parent();
  if (!parent || IsDetachedHolder(parent) || parent.type() == pugi::node_document) return Node();
  return Wrap(ref, parent);
}

std::optional<std::string> Node::GetAttribute(std::string_view name) const {
  const pugi::xml_node& n = Ref().node;
  if (n.type() != pugi::node_element) {
    throw XmlError("Object doesn't support this property or method: a " + Name() +
                   " node has no attributes");
  }
  for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
    if (name == std::string_view(a.name())) return std::string(a.value());
  }
  return std::nullopt;
}

void Node::SetAttribute(std::string_view name, std::string_view value) {
  pugi::xml_node n = Ref().node;
  if (n.type() != pugi::node_element) {
    throw XmlError("Object doesn't support this property or method: a " + Name() +
                   " node has no attributes");
  }
  const std::string key(name);
  pugi::xml_attribute a = n.attribute(key.c_str());
  if (!a) a = n.append_attribute(key.c_str());
  a.set_value(std::string(value).c_str());
}

Node Node::AppendChild(const Node& child) {
  const detail::NodeRef& ref = Ref();
  if (child.IsNull()) {
    throw XmlError("Invalid procedure call or argument: cannot append nothing to <" + Name() + ">");
  }
  const detail::NodeRef& c = *child.ref_;
  if (c.tree != ref.tree) {
    throw XmlError("Invalid procedure call or argument: the node belongs to another document");
  }
  for (pugi::xml_node up = ref.node; up; up = up.parent()) {
    if (up == c.node) {
      throw XmlError("Invalid procedure call or argument: a node cannot contain itself");
    }
  }
  pugi::xml_node parent = ref.node;
  if (!parent.append_move(c.node)) {
    throw XmlError("Invalid procedure call or argument: <" + Name() + "> cannot hold a " +
                   child.Name() + " node");
  }
  return child;
}

Node Node::RemoveChild(const Node& child) {
  const detail::NodeRef& ref = Ref();
  if (child.IsNull() || child.ref_->tree != ref.tree || child.ref_->node.parent() != ref.node) {
    throw XmlError("Invalid procedure call or argument: the node is not a child of <" + Name() +
                   ">");
  }
  ref.tree->detached.append_move(child.ref_->node);
  return child;
}

std::string Node::Xml() const {
  std::ostringstream out;
  Ref().node.print(out, "", kFormat);
  return out.str();
}

Document Node::OwnerDocument() const { return Document(Ref().owner); }

namespace {

Node WrapIn(const std::shared_ptr<detail::DocumentData>& owner,
            const std::shared_ptr<detail::Tree>& tree, pugi::xml_node node);

}  // namespace

// ---- Document ------------------------------------------------------------------------------

Document::Document() : data_(std::make_shared<detail::DocumentData>()) {}
Document::~Document() = default;
Document::Document(const Document&) = default;
Document& Document::operator=(const Document&) = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::Document(std::shared_ptr<detail::DocumentData> data) : data_(std::move(data)) {}

LoadResult Document::LoadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    auto tree = std::make_shared<detail::Tree>();
    data_->tree = tree;
    data_->last = LoadResult{false, "cannot open file \"" + path + "\"", 0};
    return data_->last;
  }
  std::string content;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    content.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (content.size() > kMaxInputBytes) {
      data_->tree = std::make_shared<detail::Tree>();
      data_->last = LoadResult{false,
                               "file \"" + path + "\" is larger than " +
                                   std::to_string(kMaxInputBytes / (1024 * 1024)) + " MiB",
                               kMaxInputBytes};
      return data_->last;
    }
  }
  LoadResult result = LoadXml(content);
  if (!result.ok) {
    result.description = "\"" + path + "\": " + result.description;
    data_->last = result;
  }
  return result;
}

LoadResult Document::LoadXml(std::string_view text) {
  if (text.size() > kMaxInputBytes) {
    data_->tree = std::make_shared<detail::Tree>();
    data_->last = LoadResult{false, "input is larger than 64 MiB", kMaxInputBytes};
    return data_->last;
  }
  auto tree = std::make_shared<detail::Tree>();
  tree->doc.reset();
  const pugi::xml_parse_result parsed =
      tree->doc.load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_auto);
  return Finish(*data_, std::move(tree), parsed, text.size());
}

const LoadResult& Document::LastLoad() const { return data_->last; }

Node Document::DocumentElement() const {
  for (pugi::xml_node child = data_->tree->doc.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element && !IsDetachedHolder(child)) {
      return WrapIn(data_, data_->tree, child);
    }
  }
  return Node();
}

Node Document::CreateElement(std::string_view name) {
  if (name.empty()) throw XmlError("Invalid procedure call or argument: an empty element name");
  pugi::xml_node node = data_->tree->detached.append_child(std::string(name).c_str());
  return WrapIn(data_, data_->tree, node);
}

std::string Document::Xml() const {
  std::ostringstream out;
  for (pugi::xml_node child = data_->tree->doc.first_child(); child; child = child.next_sibling()) {
    if (!IsDetachedHolder(child)) child.print(out, "", kFormat);
  }
  return out.str();
}

namespace {

Node WrapIn(const std::shared_ptr<detail::DocumentData>& owner,
            const std::shared_ptr<detail::Tree>& tree, pugi::xml_node node) {
  return detail::NodeAccess::Make(detail::NodeRef{owner, tree, node});
}

Node Wrap(const detail::NodeRef& like, pugi::xml_node node) {
  return WrapIn(like.owner, like.tree, node);
}

}  // namespace

}  // namespace korvelin::xml
