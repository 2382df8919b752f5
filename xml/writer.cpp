#include "xml/writer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "core/xml_text.h"

namespace korvelin::xml {

namespace {

std::string_view Text(const xmlChar* text) {
  return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

void AppendPrefixed(std::string& out, const xmlNs* ns, const xmlChar* name) {
  if (ns != nullptr && ns->prefix != nullptr) {
    out += Text(ns->prefix);
    out += ':';
  }
  out += Text(name);
}

// Writes through a pointer into a buffer that it grows geometrically itself, and hands the whole
// to the string at the end: most parts of a document are a few bytes long, and a string append
// each would cost more than the bytes. The buffer is never filled before it is written (as a
// string's room would be), and a large one grows in place where the allocator can move its pages.
//
// Tags are written from a small cache of the bytes each made last time ("<Prop", " Name=\"",
// "</Props>"), found by the name's and the namespace's address: the tree does not change while it
// is written, so the same address is the same name, and a document repeats few names many times.
class Sink {
 public:
  enum class Tag : unsigned char { kStart, kAttribute, kEnd };

  Sink() { Grow(kFirstRoom); }
  ~Sink() { std::free(begin_); }
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;

  // What was written, appended to `out` (left as it was if the walk failed before).
  void AppendTo(std::string& out) const { out.append(begin_, Used()); }

  void Put(char c) {
    Room(1);
    *at_++ = c;
  }
  void Put(std::string_view text) {
    Room(text.size());
    std::memcpy(at_, text.data(), text.size());
    at_ += text.size();
  }
  // Markup: its length is known here, so that its copy is a few stores.
  template <std::size_t N>
  void Put(const char (&literal)[N]) {
    Room(N - 1);
    std::memcpy(at_, literal, N - 1);
    at_ += N - 1;
  }

  // "<name", " name=\"" or "</name>", with the namespace's prefix if it has one.
  void PutTag(Tag tag, const xmlNs* ns, const xmlChar* name) {
    const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(name) * 4 +
                               static_cast<std::uintptr_t>(tag) +
                               reinterpret_cast<std::uintptr_t>(ns);
    CachedTag& cached = tags_[(key * 0x9E3779B97F4A7C15ULL) >> (64 - kTagBits)];
    if (cached.name != name || cached.ns != ns || cached.tag != tag) {
      if (!Render(cached, tag, ns, name)) return;
    }
    Room(sizeof cached.bytes);
    std::memcpy(at_, cached.bytes, sizeof cached.bytes);
    at_ += cached.length;
  }

  // Text as the tree holds it, NUL-terminated (the parser and the document model never leave a
  // U+0000 inside a text). Most texts are a few bytes, so bytes are copied while they are scanned,
  // a block at a time, with no pass for the length first.
  void PutEscaped(const xmlChar* text, XmlEscaping where) {
    if (text == nullptr) return;
    const char* from = reinterpret_cast<const char*>(text);
    for (;;) {
      Room(kBlock);
      char* const at = at_;
      std::size_t n = 0;
      while (n < kBlock && !XmlNeedsWork(static_cast<unsigned char>(from[n]), where)) {
        at[n] = from[n];
        ++n;
      }
      at_ = at + n;
      from += n;
      if (n == kBlock) continue;
      if (*from == 0) return;
      // A UTF-8 sequence is at most four bytes, and none holds a NUL.
      std::size_t length = 1;
      while (length < 4 && from[length] != 0) ++length;
      std::size_t pos = 0;
      Room(kMaxXmlEscape);
      at_ += XmlEscapeAt(std::string_view(from, length), pos, where, at_);
      from += pos;
    }
  }
  void PutEscaped(std::string_view raw, XmlEscaping where) {
    std::size_t pos = 0;
    for (;;) {
      const std::size_t run = XmlVerbatimLength(raw.substr(pos), where);
      Put(raw.substr(pos, run));
      pos += run;
      if (pos == raw.size()) return;
      Room(kMaxXmlEscape);
      at_ += XmlEscapeAt(raw, pos, where, at_);
    }
  }

  // The model allocates an element's nodes, its attributes and their values one after another,
  // so a large document is read mostly as a stream of memory in which the hardware's own
  // prefetching falls behind the walk. Where the elements follow each other closely, the lines
  // two to four kilobytes past this one are asked for ahead of their use; where they lie apart,
  // nothing is.
  void ReadAhead(const xmlNode* element) {
    const std::uintptr_t here = reinterpret_cast<std::uintptr_t>(element);
    const bool stream = here > lastElement_ && here - lastElement_ < kAheadFar;
    lastElement_ = here;
    if (!stream) return;
    std::uintptr_t line = std::max(here + kAheadNear, readAhead_);
    readAhead_ = here + kAheadFar;
    for (; line < readAhead_; line += kLine) {
      __builtin_prefetch(reinterpret_cast<const void*>(line));
    }
  }

 private:
  static constexpr std::size_t kFirstRoom = 256;
  static constexpr std::uintptr_t kAheadNear = 2048;
  static constexpr std::uintptr_t kAheadFar = 4096;
  static constexpr std::uintptr_t kLine = 64;
  static constexpr std::size_t kBlock = 16;
  static constexpr int kTagBits = 6;

  struct CachedTag {
    const xmlChar* name = nullptr;
    const xmlNs* ns = nullptr;
    char bytes[46];
    unsigned char length = 0;
    Tag tag = Tag::kStart;
  };

  // Makes `cached` hold the tag, or writes a tag too long for it directly (false).
  bool Render(CachedTag& cached, Tag tag, const xmlNs* ns, const xmlChar* name) {
    const bool prefixed = ns != nullptr && ns->prefix != nullptr;
    const std::string_view prefix = prefixed ? Text(ns->prefix) : std::string_view();
    const std::string_view local = Text(name);
    const std::string_view opening = tag == Tag::kStart ? "<" : tag == Tag::kEnd ? "</" : " ";
    const std::string_view closing = tag == Tag::kAttribute ? "=\"" : tag == Tag::kEnd ? ">" : "";
    const std::size_t length =
        opening.size() + prefix.size() + (prefixed ? 1 : 0) + local.size() + closing.size();
    if (length > sizeof cached.bytes) {
      Put(opening);
      if (prefixed) {
        Put(prefix);
        Put(':');
      }
      Put(local);
      Put(closing);
      return false;
    }
    std::string tagText;
    tagText.reserve(length);
    tagText.append(opening);
    if (prefixed) tagText.append(prefix).append(1, ':');
    tagText.append(local).append(closing);
    std::memset(cached.bytes, 0, sizeof cached.bytes);
    std::memcpy(cached.bytes, tagText.data(), length);
    cached.length = static_cast<unsigned char>(length);
    cached.name = name;
    cached.ns = ns;
    cached.tag = tag;
    return true;
  }

  std::size_t Used() const { return static_cast<std::size_t>(at_ - begin_); }
  void Room(std::size_t bytes) {
    if (static_cast<std::size_t>(end_ - at_) < bytes) Grow(bytes);
  }
  [[gnu::noinline]] void Grow(std::size_t bytes) {
    const std::size_t used = Used();
    const std::size_t size = std::max(static_cast<std::size_t>(end_ - begin_) * 2, used + bytes);
    char* const grown = static_cast<char*>(std::realloc(begin_, size));
    if (grown == nullptr) throw std::bad_alloc();
    begin_ = grown;
    at_ = grown + used;
    end_ = grown + size;
  }

  std::uintptr_t lastElement_ = 0;
  std::uintptr_t readAhead_ = 0;
  char* begin_ = nullptr;
  char* at_ = nullptr;
  char* end_ = nullptr;
  std::array<CachedTag, std::size_t{1} << kTagBits> tags_;
};

void PutStartTag(Sink& out, const xmlNode* node) {
  out.ReadAhead(node);
  out.PutTag(Sink::Tag::kStart, node->ns, node->name);
  for (const xmlNs* ns = node->nsDef; ns != nullptr; ns = ns->next) {
    if (ns->prefix != nullptr) {
      out.Put(" xmlns:");
      out.Put(Text(ns->prefix));
    } else {
      out.Put(" xmlns");
    }
    out.Put("=\"");
    out.PutEscaped(ns->href, XmlEscaping::kAttribute);
    out.Put('"');
  }
  for (const xmlAttr* a = node->properties; a != nullptr; a = a->next) {
    out.PutTag(Sink::Tag::kAttribute, a->ns, a->name);
    // A value the model set is one text node, escaped where it lies.
    if (const xmlChar* text = SingleText(a)) {
      out.PutEscaped(text, XmlEscaping::kAttribute);
    } else {
      out.PutEscaped(AttributeValue(a), XmlEscaping::kAttribute);
    }
    out.Put('"');
  }
}

// Content that the parser checked or the document model built (comments and processing
// instructions come only from parsed input), written as it stands once its characters are safe.
void PutLeaf(Sink& out, const xmlNode* node) {
  switch (node->type) {
    case XML_TEXT_NODE:
      out.PutEscaped(node->content, XmlEscaping::kText);
      break;
    case XML_CDATA_SECTION_NODE:
      out.Put("<![CDATA[");
      out.PutEscaped(node->content, XmlEscaping::kNone);
      out.Put("]]>");
      break;
    case XML_COMMENT_NODE:
      out.Put("<!--");
      out.PutEscaped(node->content, XmlEscaping::kNone);
      out.Put("-->");
      break;
    case XML_PI_NODE:
      out.Put("<?");
      out.Put(Text(node->name));
      if (node->content != nullptr && *node->content != 0) {
        out.Put(' ');
        out.PutEscaped(node->content, XmlEscaping::kNone);
      }
      out.Put("?>");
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
  std::string value;
  for (const xmlNode* child = attribute->children; child != nullptr; child = child->next) {
    if (child->type == XML_TEXT_NODE) value += Text(child->content);
  }
  return value;
}

void AppendXml(std::string& text, const xmlNode* node) {
  Sink out;
  // Iterative, so that no tree, however deep, can exhaust the stack.
  const xmlNode* const top = node;
  const xmlNode* current = node;
  while (current != nullptr) {
    if (current->type == XML_ELEMENT_NODE) {
      PutStartTag(out, current);
      if (current->children != nullptr) {
        out.Put('>');
        current = current->children;
        continue;
      }
      out.Put("/>");
    } else {
      PutLeaf(out, current);
    }
    // Close every element whose last child this was, up to the next sibling.
    while (current != top && current->next == nullptr) {
      current = current->parent;
      out.PutTag(Sink::Tag::kEnd, current->ns, current->name);
    }
    current = current == top ? nullptr : current->next;
  }
  out.AppendTo(text);
}

}  // namespace korvelin::xml
