// The XML writing the engine's DWF back end does, in the Windows build, which has no pugixml:
// a document of a declaration and nested elements with attributes, saved indented the way that
// library saves with its default format. Writing only; nothing here parses.
#pragma once

#include <deque>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace pugi {

enum xml_node_type { node_element, node_declaration };
enum xml_encoding { encoding_utf8 };
inline constexpr unsigned format_default = 1;

namespace detail {

// A node owns its children through pointers, so its address holds while the parent's vector grows,
// and xml_node handles to it stay valid.
struct Node {
  xml_node_type type = node_element;
  std::string name;
  std::deque<std::pair<std::string, std::string>> attributes;  // stays in place as it grows
  std::vector<std::unique_ptr<Node>> children;
};

// Bytes below 32 become decimal references, a tab giving "&#9;". The unsigned cast keeps UTF-8
// bytes out of that branch: where char is signed, 0xC3 is -61 and would be written as a reference.
inline void Escaped(std::ostream& out, const std::string& text) {
  for (const char c : text) {
    switch (c) {
      case '&':
        out << "&amp;";
        break;
      case '<':
        out << "&lt;";
        break;
      case '>':
        out << "&gt;";
        break;
      case '"':
        out << "&quot;";
        break;
      default:
        if (static_cast<unsigned char>(c) < 32) {
          out << "&#" << static_cast<int>(c) << ';';
        } else {
          out << c;
        }
    }
  }
}

// Recurses one depth per level, repeating the indent string depth times. A childless element
// closes itself, as in <a x="1" />. A declaration is written as "xml" whatever its name, and its
// children are not visited.
inline void Save(std::ostream& out, const Node& node, const std::string& indent, int depth) {
  for (int i = 0; i < depth; ++i) out << indent;
  const bool declaration = node.type == node_declaration;
  out << (declaration ? "<?" : "<") << (declaration ? "xml" : node.name);
  for (const auto& [name, value] : node.attributes) {
    out << ' ' << name << "=\"";
    Escaped(out, value);
    out << '"';
  }
  if (declaration) {
    out << "?>\n";
  } else if (node.children.empty()) {
    out << " />\n";
  } else {
    out << ">\n";
    for (const auto& child : node.children) Save(out, *child, indent, depth + 1);
    for (int i = 0; i < depth; ++i) out << indent;
    out << "</" << node.name << ">\n";
  }
}

}  // namespace detail

// Points at the value string inside the node's deque, where appending more attributes does not
// move it, so assignment writes straight into the tree.
class xml_attribute {
 public:
  explicit xml_attribute(std::string* value) : value_(value) {}
  xml_attribute& operator=(const char* value) {
    *value_ = value;
    return *this;
  }

 private:
  std::string* value_;
};

// A non-owning handle: copies refer to the same node, and none may be used after the document is
// gone.
class xml_node {
 public:
  explicit xml_node(detail::Node* node) : node_(node) {}
  xml_node append_child(const char* name) {
    auto child = std::make_unique<detail::Node>();
    child->name = name;
    node_->children.push_back(std::move(child));
    return xml_node(node_->children.back().get());
  }
  // The name stays empty here, which suits a declaration because saving does not use its name.
  xml_node append_child(xml_node_type type) {
    auto child = std::make_unique<detail::Node>();
    child->type = type;
    node_->children.push_back(std::move(child));
    return xml_node(node_->children.back().get());
  }
  xml_attribute append_attribute(const char* name) {
    node_->attributes.emplace_back(name, std::string());
    return xml_attribute(&node_->attributes.back().second);
  }

 protected:
  detail::Node* node_;
};

class xml_document : public xml_node {
 public:
  xml_document() : xml_node(nullptr) { node_ = &root_; }
  // A copied node_ would still point at the source document's root_, so copying is disabled.
  xml_document(const xml_document&) = delete;
  xml_document& operator=(const xml_document&) = delete;
  // Writes the root's children in the order they were appended, not the root itself, so a
  // declaration has to be appended first. The format and encoding arguments have no effect.
  void save(std::ostream& out, const char* indent, unsigned = format_default,
            xml_encoding = encoding_utf8) const {
    for (const auto& child : root_.children) detail::Save(out, *child, indent, 0);
  }

 private:
  detail::Node root_;
};

}  // namespace pugi
