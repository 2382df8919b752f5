// The XML layer over the platform's MSXML 3.0 DOM (the Windows build).
//
// A Document is an MSXML DOMDocument 3.0 and a Node an MSXML node, so that the objects the
// automation interface hands a client are the component's own, alive and shared: the result
// document a run returns, the elements of its events. The behaviour is that of the layer's
// interface (xml/document.h): loads never throw and leave no root after a failure, whitespace-only
// text between elements is dropped, the size and depth bounds hold, appending nothing fails.
#include <windows.h>

#include <msxml2.h>
#include <wrl/client.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <utility>

#include "windows/common/hresult.h"
#include "windows/common/text.h"
#include "windows/xml/msxml_access.h"
#include "xml/document.h"

using korvelin::windows::Bstr;
using korvelin::windows::FromBstr;
using korvelin::windows::HResultText;
using korvelin::windows::Narrow;
using korvelin::windows::TakeErrorDescription;
using korvelin::windows::Widen;
using Microsoft::WRL::ComPtr;

namespace korvelin::xml {
namespace detail {

// State shared by every handle on one document. Documents and nodes hold it through a shared_ptr,
// so the MSXML document lives until the last of those handles is gone.
struct DocumentData {
  ComPtr<IXMLDOMDocument2> dom;
  // Starts as a success with no text, which is what LastLoad reports for a document that has not
  // loaded anything yet.
  LoadResult last{true, "", 0};
  // Raised just before a load, attribute write, append or removal is tried, so an MSXML call that
  // then fails still counts as a change.
  std::uint64_t changes = 0;
};

// What keeps a handle's node alive: its own reference on the MSXML object.
struct Tree {
  ComPtr<IXMLDOMNode> node;
};

// A handle's document and node, as the functions below use them.
struct NodeRef {
  std::shared_ptr<DocumentData> owner;
  ComPtr<IXMLDOMNode> node;
};

// The one bridge between the public Node and its MSXML object: Make fills a handle's private
// members and Get reads them back as owning references.
struct NodeAccess {
  static Node Make(NodeRef ref) {
    Node made;
    // The raw pointer has to be read before the next line moves the ComPtr away; in the other
    // order it would be null.
    made.node_ = ref.node.Get();
    made.tree_ = std::make_shared<Tree>(Tree{std::move(ref.node)});
    made.owner_ = std::move(ref.owner);
    return made;
  }
  static std::optional<NodeRef> Get(const Node& node) {
    // Nothing is reported as nullopt rather than thrown, so the Native functions can return
    // nullptr while Ref turns it into an XmlError.
    if (node.IsNull()) return std::nullopt;
    return NodeRef{node.owner_, node.tree_->node};
  }
};

}  // namespace detail

namespace {

// An XML platform call that failed, with the description MSXML left for it.
void Check(HRESULT hr, const char* operation) {
  // Only failure codes throw. MSXML answers S_FALSE with a null pointer when there is no such
  // child, sibling or attribute, and that passes here, so callers test the pointer afterwards.
  if (FAILED(hr)) throw XmlError(std::string(operation) + ": " + TakeErrorDescription(hr));
}

// "Msxml2.DOMDocument.3.0"; MinGW's import libraries do not carry its class id.
constexpr CLSID kDomDocument30{
    0xf5078f32, 0xc551, 0x11d3, {0x89, 0xb9, 0x00, 0x00, 0xf8, 0x1f, 0xe2, 0x21}};
// IXMLDOMDocument2, likewise missing from them.
constexpr IID kIXMLDOMDocument2{
    0x2933bf95, 0x7b36, 0x11d2, {0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60}};

// The object's interface `iid`, or a failure naming `what`.
template <typename T>
ComPtr<T> Query(IUnknown* object, REFIID iid, const char* what) {
  ComPtr<T> result;
  Check(object->QueryInterface(iid, reinterpret_cast<void**>(result.GetAddressOf())), what);
  return result;
}

// Needs COM initialized on the calling thread, otherwise CoCreateInstance fails and the Document
// constructor throws XmlError. The options are set here because they govern how later loads parse.
ComPtr<IXMLDOMDocument2> NewDom() {
  ComPtr<IXMLDOMDocument2> dom;
  Check(::CoCreateInstance(kDomDocument30, nullptr, CLSCTX_INPROC_SERVER, kIXMLDOMDocument2,
                           reinterpret_cast<void**>(dom.GetAddressOf())),
        "Cannot create an MSXML 3.0 document");
  // Loads are complete before they return; no DTD validation, no external entities.
  Check(dom->put_async(VARIANT_FALSE), "MSXML async");
  Check(dom->put_validateOnParse(VARIANT_FALSE), "MSXML validateOnParse");
  Check(dom->put_resolveExternals(VARIANT_FALSE), "MSXML resolveExternals");
  // This setting is what makes the parser drop whitespace-only text between elements, so child
  // counts and positions do not depend on indentation.
  Check(dom->put_preserveWhiteSpace(VARIANT_FALSE), "MSXML preserveWhiteSpace");
  return dom;
}

// Documents alive in this process, so that a node a client hands in is tied to the same owner as
// the component's own nodes of that document.
std::vector<std::weak_ptr<detail::DocumentData>>& LiveDocuments() {
  // The entries are weak so that the list does not keep a document alive by itself; a closed
  // document leaves an expired entry until Register sweeps it out.
  static std::vector<std::weak_ptr<detail::DocumentData>> documents;
  return documents;
}

// COM promises a stable pointer only for IUnknown, so both sides are asked for that interface
// before comparing; pointers to two other interfaces of one object may differ. Two nulls count as
// the same, a null and an object do not.
bool SameObject(IUnknown* a, IUnknown* b) {
  if (!a || !b) return a == b;
  ComPtr<IUnknown> ua;
  ComPtr<IUnknown> ub;
  a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(ua.GetAddressOf()));
  b->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(ub.GetAddressOf()));
  // By their pointers: MinGW's ComPtr has no operator==, so ComPtrs would compare as booleans.
  return ua && ua.Get() == ub.Get();
}

// Sweeps out expired entries before adding the new one, so the list stays near the number of live
// documents instead of growing with each document ever opened.
std::shared_ptr<detail::DocumentData> Register(std::shared_ptr<detail::DocumentData> data) {
  auto& live = LiveDocuments();
  live.erase(std::remove_if(live.begin(), live.end(), [](const auto& w) { return w.expired(); }),
             live.end());
  live.push_back(data);
  return data;
}

// Finds the shared state of the node's document by comparing COM identity with the live documents.
// A document first met through a client's node gets fresh state with a zero change count and keeps
// the parser options the client gave it.
std::shared_ptr<detail::DocumentData> OwnerOf(IXMLDOMNode* node) {
  ComPtr<IXMLDOMDocument> doc;
  Check(node->get_ownerDocument(doc.GetAddressOf()), "ownerDocument");
  for (const auto& weak : LiveDocuments()) {
    if (auto data = weak.lock(); data && SameObject(data->dom.Get(), doc.Get())) return data;
  }
  auto data = std::make_shared<detail::DocumentData>();
  data->dom =
      Query<IXMLDOMDocument2>(doc.Get(), kIXMLDOMDocument2, "IXMLDOMDocument2 of a client's node");
  return Register(std::move(data));
}

// Turns a missing node into an empty handle, so callers can pass on what MSXML returned without
// testing it first.
Node Wrap(const std::shared_ptr<detail::DocumentData>& owner, ComPtr<IXMLDOMNode> node) {
  if (!node) return Node();
  return detail::NodeAccess::Make(detail::NodeRef{owner, std::move(node)});
}

DOMNodeType TypeOf(IXMLDOMNode* node) {
  DOMNodeType type = NODE_INVALID;
  Check(node->get_nodeType(&type), "nodeType");
  return type;
}

std::string NameOf(IXMLDOMNode* node) {
  Bstr name;
  Check(node->get_nodeName(name.Out()), "nodeName");
  return name.Utf8();
}

ComPtr<IXMLDOMNode> ParentOf(IXMLDOMNode* node) {
  ComPtr<IXMLDOMNode> parent;
  Check(node->get_parentNode(parent.GetAddressOf()), "parentNode");
  return parent;
}

ComPtr<IXMLDOMNode> FirstChildOf(IXMLDOMNode* node) {
  ComPtr<IXMLDOMNode> child;
  Check(node->get_firstChild(child.GetAddressOf()), "firstChild");
  return child;
}

ComPtr<IXMLDOMNode> NextSiblingOf(IXMLDOMNode* node) {
  ComPtr<IXMLDOMNode> next;
  Check(node->get_nextSibling(next.GetAddressOf()), "nextSibling");
  return next;
}

// The positions from the top of the node's tree down to it, and whether that top is the document.
// Two nodes of one document are the same node when both stand in its tree at the same positions;
// MSXML may hand out a new object for every reach of a node, so object identity alone says less.
std::vector<int> PathOf(IXMLDOMNode* node, bool& inDocument) {
  // Filled from the node upwards. In <a><b/><c/></a> without a prolog, c gives {1, 0}: one sibling
  // before c, none before a. The cost grows with the siblings before each level, so this is slow
  // for late nodes in wide trees.
  std::vector<int> path;
  ComPtr<IXMLDOMNode> current(node);
  inDocument = false;
  while (current) {
    // Stops before counting a position for the document, so the document's own path is empty. A
    // detached tree ends at a null parent instead and leaves inDocument false.
    if (TypeOf(current.Get()) == NODE_DOCUMENT) {
      inDocument = true;
      break;
    }
    int position = 0;
    ComPtr<IXMLDOMNode> previous;
    Check(current->get_previousSibling(previous.GetAddressOf()), "previousSibling");
    while (previous) {
      ++position;
      ComPtr<IXMLDOMNode> before;
      Check(previous->get_previousSibling(before.GetAddressOf()), "previousSibling");
      previous = before;
    }
    path.push_back(position);
    current = ParentOf(current.Get());
  }
  return path;
}

// Counts the levels below the top-level nodes: <a><b/></a> gives 1, and so does <a>text</a>, since
// text nodes are levels too.
std::size_t Depth(IXMLDOMNode* root) {
  // Iterative walk: the depth check itself must not recurse on a hostile input.
  std::size_t maxDepth = 0;
  std::size_t depth = 0;
  ComPtr<IXMLDOMNode> node = FirstChildOf(root);
  while (node) {
    if (ComPtr<IXMLDOMNode> child = FirstChildOf(node.Get())) {
      node = child;
      maxDepth = std::max(maxDepth, ++depth);
      // Stops as soon as the bound is crossed, so the result is then only one more than kMaxDepth
      // and not the true depth.
      if (maxDepth > Document::kMaxDepth) return maxDepth;
      continue;
    }
    ComPtr<IXMLDOMNode> next = NextSiblingOf(node.Get());
    // Climbs until some ancestor has a next sibling. With <a><b/><c/></a>, c has none, so the walk
    // returns to a at depth 0, finds no sibling there either, and the null next ends the outer
    // loop.
    while (!next && depth > 0) {
      node = ParentOf(node.Get());
      --depth;
      next = NextSiblingOf(node.Get());
    }
    node = next;
  }
  return maxDepth;
}

// Empties the document by taking its first child repeatedly. A removal that fails must end the
// loop, because the same child would come back as the first one forever. Failures are not
// reported.
void Clear(IXMLDOMDocument2* dom) {
  ComPtr<IXMLDOMNode> child;
  while (SUCCEEDED(dom->get_firstChild(child.ReleaseAndGetAddressOf())) && child) {
    ComPtr<IXMLDOMNode> removed;
    if (FAILED(dom->removeChild(child.Get(), removed.GetAddressOf()))) break;
  }
}

// The outcome of a load MSXML has just made, with the bounds the layer promises on top.
LoadResult Finish(detail::DocumentData& data, VARIANT_BOOL loaded, std::size_t size) {
  // The checks run in order: parse failure, then depth, then a missing root. Only the last branch
  // sets ok, and the outcome is stored for LastLoad as well as returned.
  LoadResult result;
  if (loaded != VARIANT_TRUE) {
    ComPtr<IXMLDOMParseError> error;
    Bstr reason;
    long position = 0;
    if (SUCCEEDED(data.dom->get_parseError(error.GetAddressOf())) && error) {
      error->get_reason(reason.Out());
      error->get_filepos(&position);
    }
    result.description = reason.Utf8();
    // MSXML ends its reason with a line break; trimming it lets LoadFile and callers build a
    // one-line message. A reason ending in "\r\n" loses both characters.
    while (!result.description.empty() &&
           (result.description.back() == '\n' || result.description.back() == '\r')) {
      result.description.pop_back();
    }
    if (result.description.empty()) result.description = "the input is not well-formed XML";
    // The position is a signed long, so zero or a negative value becomes 0 instead of wrapping to
    // a huge offset.
    result.offset = position > 0 ? static_cast<std::size_t>(position) : 0;
  } else if (Depth(data.dom.Get()) > Document::kMaxDepth) {
    result.description = "elements are nested deeper than " + std::to_string(Document::kMaxDepth);
  } else {
    ComPtr<IXMLDOMElement> root;
    data.dom->get_documentElement(root.GetAddressOf());
    if (!root) {
      result.description = "no root element";
      result.offset = size;
    } else {
      result.ok = true;
    }
  }
  // A document that parsed but is too deep still holds its whole tree at this point; clearing it
  // keeps the promise that a failed load leaves no root.
  if (!result.ok) Clear(data.dom.Get());
  data.last = result;
  return result;
}

[[noreturn]] void ThrowNothing(const char* operation) {
  throw XmlError(std::string("Object required: ") + operation + " on nothing");
}

// The handle's document and node; throws on nothing.
detail::NodeRef Ref(const Node& node) {
  // Gives the caller its own references, so the node and document stay alive while they are used.
  // A pointer taken from the temporary, as in Ref(*this).node.Get(), is good only until the end of
  // that full expression.
  std::optional<detail::NodeRef> ref = detail::NodeAccess::Get(node);
  if (!ref) ThrowNothing("node access");
  return std::move(*ref);
}

}  // namespace

// ---- Node ----------------------------------------------------------------------------------

bool operator==(const Node& a, const Node& b) {
  // Has to come before Ref, which throws on nothing. Two empty handles are equal; an empty and a
  // filled one are not.
  if (a.IsNull() || b.IsNull()) return a.IsNull() == b.IsNull();
  const detail::NodeRef ra = Ref(a);
  const detail::NodeRef rb = Ref(b);
  if (SameObject(ra.node.Get(), rb.node.Get())) return true;
  if (ra.owner != rb.owner) return false;
  bool aInDocument = false;
  bool bInDocument = false;
  const std::vector<int> pathA = PathOf(ra.node.Get(), aInDocument);
  const std::vector<int> pathB = PathOf(rb.node.Get(), bInDocument);
  // Both nodes must hang in the document. Two newly created elements each have the path {0} in
  // their own detached trees and would otherwise compare equal; detached nodes match by object
  // identity alone.
  return aInDocument && bInDocument && pathA == pathB;
}

// Kinds without a case here, such as attributes and document nodes, come out as kOther. Throws on
// an empty handle.
NodeType Node::Type() const {
  switch (TypeOf(Ref(*this).node.Get())) {
    case NODE_ELEMENT:
      return NodeType::kElement;
    case NODE_TEXT:
      return NodeType::kText;
    case NODE_CDATA_SECTION:
      return NodeType::kCData;
    case NODE_COMMENT:
      return NodeType::kComment;
    case NODE_PROCESSING_INSTRUCTION:
      return NodeType::kProcessingInstruction;
    default:
      return NodeType::kOther;
  }
}

bool Node::IsElement() const { return Type() == NodeType::kElement; }

std::string Node::Name() const { return NameOf(Ref(*this).node.Get()); }

std::string Node::Value() const {
  const detail::NodeRef ref = Ref(*this);
  // Elements have no value of their own in the DOM; their text sits in child nodes, so the answer
  // is an empty string.
  if (TypeOf(ref.node.Get()) == NODE_ELEMENT) return {};
  VARIANT value;
  ::VariantInit(&value);
  Check(ref.node->get_nodeValue(&value), "nodeValue");
  // The text is copied out before VariantClear frees the BSTR. A null variant reads as an empty
  // string.
  std::string text = value.vt == VT_BSTR ? FromBstr(value.bstrVal) : std::string();
  ::VariantClear(&value);
  return text;
}

// Returns a snapshot: nodes appended or removed later do not alter the vector, so a caller can
// change the tree while going through it.
std::vector<Node> Node::ChildNodes() const {
  const detail::NodeRef ref = Ref(*this);
  std::vector<Node> children;
  for (ComPtr<IXMLDOMNode> child = FirstChildOf(ref.node.Get()); child;
       child = NextSiblingOf(child.Get())) {
    children.push_back(Wrap(ref.owner, child));
  }
  return children;
}

std::size_t Node::ChildCount() const {
  ComPtr<IXMLDOMNodeList> list;
  Check(Ref(*this).node->get_childNodes(list.GetAddressOf()), "childNodes");
  long length = 0;
  Check(list->get_length(&length), "childNodes.length");
  return length > 0 ? static_cast<std::size_t>(length) : 0;
}

Node Node::ChildAt(std::size_t index) const {
  const detail::NodeRef ref = Ref(*this);
  ComPtr<IXMLDOMNodeList> list;
  Check(ref.node->get_childNodes(list.GetAddressOf()), "childNodes");
  long length = 0;
  Check(list->get_length(&length), "childNodes.length");
  // A negative length is raised to 0 before the cast, which would otherwise make it huge. An index
  // equal to the length gives nothing, and one below it fits the long that get_item takes.
  if (index >= static_cast<std::size_t>(std::max(length, 0L))) return Node();
  ComPtr<IXMLDOMNode> child;
  Check(list->get_item(static_cast<long>(index), child.GetAddressOf()), "childNodes.item");
  return Wrap(ref.owner, child);
}

Node Node::FirstChild() const {
  const detail::NodeRef ref = Ref(*this);
  ComPtr<IXMLDOMNode> child = FirstChildOf(ref.node.Get());
  return child ? Wrap(ref.owner, child) : Node();
}

Node Node::NextSibling() const {
  const detail::NodeRef ref = Ref(*this);
  ComPtr<IXMLDOMNode> next = NextSiblingOf(ref.node.Get());
  return next ? Wrap(ref.owner, next) : Node();
}

// Looks only at direct children and returns the first element whose full node name, prefix
// included, matches exactly. The name is not read as an XPath expression.
Node Node::SelectSingleNode(std::string_view name) const {
  const detail::NodeRef ref = Ref(*this);
  for (ComPtr<IXMLDOMNode> child = FirstChildOf(ref.node.Get()); child;
       child = NextSiblingOf(child.Get())) {
    if (TypeOf(child.Get()) == NODE_ELEMENT && NameOf(child.Get()) == name) {
      return Wrap(ref.owner, child);
    }
  }
  return Node();
}

Node Node::Parent() const {
  const detail::NodeRef ref = Ref(*this);
  ComPtr<IXMLDOMNode> parent = ParentOf(ref.node.Get());
  if (!parent) return Node();
  const DOMNodeType type = TypeOf(parent.Get());
  // A document or fragment is not shown as a parent, so the root element and a detached element
  // both report nothing.
  if (type == NODE_DOCUMENT || type == NODE_DOCUMENT_FRAGMENT) return Node();
  return Wrap(ref.owner, parent);
}

namespace {

// Throws for a node that is not an element. The native pointer is only borrowed, while the
// returned ComPtr holds its own reference and outlives the caller's temporary Ref.
ComPtr<IXMLDOMElement> AsElement(const Node& node, IXMLDOMNode* native) {
  ComPtr<IXMLDOMElement> element;
  if (TypeOf(native) != NODE_ELEMENT ||
      FAILED(native->QueryInterface(IID_IXMLDOMElement,
                                    reinterpret_cast<void**>(element.GetAddressOf())))) {
    throw XmlError("Object doesn't support this property or method: a " + node.Name() +
                   " node has no attributes");
  }
  return element;
}

}  // namespace

std::optional<std::string> Node::GetAttribute(std::string_view name) const {
  ComPtr<IXMLDOMElement> element = AsElement(*this, Ref(*this).node.Get());
  // A missing attribute reads as null, an empty one as "": look the node up to tell them apart.
  ComPtr<IXMLDOMAttribute> attribute;
  const Bstr key(name);
  Check(element->getAttributeNode(key.get(), attribute.GetAddressOf()), "getAttributeNode");
  if (!attribute) return std::nullopt;
  VARIANT value;
  ::VariantInit(&value);
  Check(attribute->get_value(&value), "attribute value");
  std::string text = value.vt == VT_BSTR ? FromBstr(value.bstrVal) : std::string();
  ::VariantClear(&value);
  return text;
}

std::optional<std::string_view> Node::GetAttribute(std::string_view name,
                                                   std::string& buffer) const {
  // The returned view points into the caller's buffer and lasts until that buffer changes or goes
  // away. When the attribute is missing the buffer is left as it was.
  std::optional<std::string> text = GetAttribute(name);
  if (!text) return std::nullopt;
  buffer = std::move(*text);
  return std::string_view(buffer);
}

void Node::SetAttribute(std::string_view name, std::string_view value) {
  ComPtr<IXMLDOMElement> element = AsElement(*this, Ref(*this).node.Get());
  const Bstr key(name);
  Bstr text(value);
  VARIANT v;
  ::VariantInit(&v);
  v.vt = VT_BSTR;
  // The variant only borrows the string that text owns, so it must not be passed to VariantClear,
  // which would free the string a second time.
  v.bstrVal = text.get();
  // Comes after AsElement, so an attempt on a node that is not an element throws without counting
  // as a change.
  ++Ref(*this).owner->changes;
  Check(element->setAttribute(key.get(), v), "setAttribute");
}

Node Node::AppendChild(const Node& child) {
  Append(child);
  return child;
}

// All checks run before the counter and the tree are touched, so a refused child leaves both
// unchanged. A child that already has a parent is moved, as DOM appendChild does.
void Node::Append(const Node& child) {
  const detail::NodeRef ref = Ref(*this);
  if (child.IsNull()) {
    throw XmlError("Invalid procedure call or argument: cannot append nothing to <" + Name() + ">");
  }
  const detail::NodeRef c = Ref(child);
  // Different owners are still accepted when both lead to the same MSXML document object.
  if (c.owner != ref.owner && !SameObject(c.owner->dom.Get(), ref.owner->dom.Get())) {
    throw XmlError("Invalid procedure call or argument: the node belongs to another document");
  }
  // Climbs from this node itself to the top, comparing each step with the child. Appending a to c
  // in <a><b><c/></b></a> visits c, then b, then a, and throws there. Node equality is used
  // because MSXML may give a different object for the same node.
  for (ComPtr<IXMLDOMNode> up = ref.node; up; up = ParentOf(up.Get())) {
    if (detail::NodeAccess::Make(detail::NodeRef{ref.owner, up}) == child) {
      throw XmlError("Invalid procedure call or argument: a node cannot contain itself");
    }
  }
  ++ref.owner->changes;
  ComPtr<IXMLDOMNode> appended;
  const HRESULT hr = ref.node->appendChild(c.node.Get(), appended.GetAddressOf());
  if (FAILED(hr)) {
    throw XmlError("Invalid procedure call or argument: <" + Name() + "> cannot hold a " +
                   child.Name() + " node (" + TakeErrorDescription(hr) + ")");
  }
}

Node Node::RemoveChild(const Node& child) {
  const detail::NodeRef ref = Ref(*this);
  // The null test must come first, since Parent throws on nothing. Parent also hides the document,
  // so the root element cannot be removed through this method.
  if (child.IsNull() || child.Parent() != *this) {
    throw XmlError("Invalid procedure call or argument: the node is not a child of <" + Name() +
                   ">");
  }
  ++ref.owner->changes;
  ComPtr<IXMLDOMNode> removed;
  Check(ref.node->removeChild(Ref(child).node.Get(), removed.GetAddressOf()), "removeChild");
  // The handle still holds its reference, so the removed node stays usable and can be appended
  // again.
  return child;
}

std::string Node::Xml() const {
  Bstr text;
  Check(Ref(*this).node->get_xml(text.Out()), "xml");
  return text.Utf8();
}

// The result shares this node's document state instead of copying it, so changes made through
// either are seen by both.
Document Node::OwnerDocument() const { return Document(Ref(*this).owner); }

// ---- Document ------------------------------------------------------------------------------

Document::Document() : data_(std::make_shared<detail::DocumentData>()) {
  data_->dom = NewDom();
  // Registered once dom is set, so that a node of this document handed back by a client is matched
  // to this state and not given a second owner.
  Register(data_);
}
Document::~Document() = default;
// Copying a Document copies the shared pointer, not the XML: both copies work on one tree, one
// load result and one change count.
Document::Document(const Document&) = default;
Document& Document::operator=(const Document&) = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::Document(std::shared_ptr<detail::DocumentData> data) : data_(std::move(data)) {}

// Existence and size are checked before MSXML sees the path, so a missing file, a directory or an
// oversized file is refused without parsing. Each refusal also clears what the document held
// before.
LoadResult Document::LoadFile(const std::string& path) {
  ++data_->changes;
  const std::wstring widePath = Widen(path);
  WIN32_FILE_ATTRIBUTE_DATA attributes{};
  if (!::GetFileAttributesExW(widePath.c_str(), GetFileExInfoStandard, &attributes) ||
      (attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    Clear(data_->dom.Get());
    data_->last = LoadResult{false, "cannot open file \"" + path + "\"", 0};
    return data_->last;
  }
  // Joins the two 32-bit halves; a high part of 1 with a low part of 0 is 4294967296 bytes. The
  // cast must come before the shift, which would be undefined on a 32-bit value.
  const unsigned long long size =
      (static_cast<unsigned long long>(attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow;
  // A file of exactly kMaxInputBytes is still accepted.
  if (size > kMaxInputBytes) {
    Clear(data_->dom.Get());
    data_->last = LoadResult{false,
                             "file \"" + path + "\" is larger than " +
                                 std::to_string(kMaxInputBytes / (1024 * 1024)) + " MiB",
                             kMaxInputBytes};
    return data_->last;
  }
  Bstr source(std::wstring_view{widePath});
  VARIANT v;
  ::VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = source.get();
  VARIANT_BOOL loaded = VARIANT_FALSE;
  // A failed call is treated like a parse failure, so Finish reports it through the result instead
  // of an exception.
  if (FAILED(data_->dom->load(v, &loaded))) loaded = VARIANT_FALSE;
  LoadResult result = Finish(*data_, loaded, static_cast<std::size_t>(size));
  if (!result.ok) {
    result.description = "\"" + path + "\": " + result.description;
    // Finish has already stored the message without the path, so it is stored again to make
    // LastLoad agree with the returned result.
    data_->last = result;
  }
  return result;
}

// Replaces the whole content, like LoadFile. The size bound applies to the UTF-8 bytes passed in,
// before they are converted for MSXML.
LoadResult Document::LoadXml(std::string_view text) {
  ++data_->changes;
  if (text.size() > kMaxInputBytes) {
    Clear(data_->dom.Get());
    data_->last = LoadResult{false, "input is larger than 64 MiB", kMaxInputBytes};
    return data_->last;
  }
  const Bstr source(text);
  VARIANT_BOOL loaded = VARIANT_FALSE;
  if (FAILED(data_->dom->loadXML(source.get(), &loaded))) loaded = VARIANT_FALSE;
  return Finish(*data_, loaded, text.size());
}

// Refers to the shared state, so the next load through any copy of this document changes what the
// reference shows.
const LoadResult& Document::LastLoad() const { return data_->last; }

// Covers changes made through this layer only. A client that edits the tree through the MSXML
// objects it was given does not raise the count.
std::uint64_t Document::ChangeCount() const { return data_->changes; }

Node Document::DocumentElement() const {
  ComPtr<IXMLDOMElement> root;
  Check(data_->dom->get_documentElement(root.GetAddressOf()), "documentElement");
  if (!root) return Node();
  return Wrap(data_, Query<IXMLDOMNode>(root.Get(), IID_IXMLDOMNode, "IXMLDOMNode of the root"));
}

// The new element belongs to this document but is in no tree until it is appended, so creating it
// does not raise the change count. An invalid name makes MSXML fail and throws XmlError with the
// name in it.
Node Document::CreateElement(std::string_view name) {
  if (name.empty()) throw XmlError("Invalid procedure call or argument: an empty element name");
  ComPtr<IXMLDOMElement> element;
  const Bstr tag(name);
  Check(data_->dom->createElement(tag.get(), element.GetAddressOf()),
        ("createElement(\"" + std::string(name) + "\")").c_str());
  return Wrap(data_,
              Query<IXMLDOMNode>(element.Get(), IID_IXMLDOMNode, "IXMLDOMNode of a new element"));
}

std::string Document::Xml() const {
  // Each top-level node as MSXML writes it, without the line breaks the document's own xml
  // property puts between them.
  std::string out;
  for (ComPtr<IXMLDOMNode> child = FirstChildOf(data_->dom.Get()); child;
       child = NextSiblingOf(child.Get())) {
    Bstr text;
    Check(child->get_xml(text.Out()), "xml");
    out += text.Utf8();
  }
  return out;
}

// ---- The automation boundary ---------------------------------------------------------------

namespace msxml {

IXMLDOMNode* NativeNode(const Node& node) {
  const std::optional<detail::NodeRef> ref = detail::NodeAccess::Get(node);
  if (!ref) return nullptr;
  // The reference for the caller, who must release it; ref drops its own on return.
  ref->node->AddRef();
  return ref->node.Get();
}

IXMLDOMElement* NativeElement(const Node& node) {
  const std::optional<detail::NodeRef> ref = detail::NodeAccess::Get(node);
  if (!ref) return nullptr;
  IXMLDOMElement* element = nullptr;
  // QueryInterface already adds the caller's reference, so no AddRef follows as it does in
  // NativeNode.
  if (FAILED(ref->node->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(&element)))) {
    return nullptr;
  }
  return element;
}

IXMLDOMDocument2* NativeDocument(const Document& document) {
  // A Document shows its data only to nodes: a new element of it leads there.
  Document copy = document;
  // The copy is needed because CreateElement is not const. The probe is never appended, so neither
  // the tree nor the change count is altered.
  const Node probe = copy.CreateElement("d");
  IXMLDOMDocument2* dom = detail::NodeAccess::Get(probe)->owner->dom.Get();
  // Until this call the pointer is kept alive only by the document's shared state; the added
  // reference is the caller's to release.
  dom->AddRef();
  return dom;
}

Node WrapNode(IXMLDOMNode* node) {
  if (!node) return Node();
  // Takes its own reference and leaves the client's untouched. Going through OwnerOf gives the
  // handle the same owner as the component's handles on that document, which node comparison
  // relies on.
  return Wrap(OwnerOf(node), ComPtr<IXMLDOMNode>(node));
}

}  // namespace msxml

}  // namespace korvelin::xml
