#include "xml/strict_reader.h"

#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace korvelin::xml {

namespace {

// Entities are expanded (NOENT) and attribute defaults of the internal subset applied (DTDATTR),
// as XML 1.0 asks of a processor that does not validate; the hooks below keep either from ever
// reaching outside the input. No HUGE: libxml2's own bounds on entity expansion, name and text
// length stay in force.
constexpr int kOptions = XML_PARSE_NOENT | XML_PARSE_DTDATTR | XML_PARSE_NONET | XML_PARSE_NOERROR |
                         XML_PARSE_NOWARNING | XML_PARSE_NOXINCNODE;

std::string OneLine(const char* message) {
  std::string text = message ? message : "the input is not well-formed";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  for (char& c : text) {
    if (c == '\n') c = ' ';
  }
  return text;
}

// Errors that libxml2 raises without a parser (a failed character conversion, before the parser
// reports the same fault itself) go to the thread's error handler, which would print them; while
// one of the reader's calls runs they go nowhere.
class QuietErrors {
 public:
  QuietErrors() : handler_(xmlStructuredError), context_(xmlStructuredErrorContext) {
    xmlSetStructuredErrorFunc(nullptr, Ignore);
  }
  ~QuietErrors() { xmlSetStructuredErrorFunc(context_, handler_); }
  QuietErrors(const QuietErrors&) = delete;
  QuietErrors& operator=(const QuietErrors&) = delete;

 private:
  static void Ignore(void* /*context*/, xmlErrorPtr /*error*/) {}
  xmlStructuredErrorFunc handler_;
  void* context_;
};

struct State {
  xmlParserCtxtPtr context = nullptr;
  std::size_t depth = 0;
  bool refused = false;
  int code = 0;  // libxml2's code for the first fault, 0 for one found here
  LoadResult fault;

  // Keeps the first fault: later ones are consequences of it.
  void Refuse(std::string description, std::size_t line, std::size_t column, int errorCode = 0) {
    if (refused) return;
    refused = true;
    code = errorCode;
    fault.ok = false;
    fault.line = line;
    fault.column = column;
    fault.offset = context ? static_cast<std::size_t>(std::max(0L, xmlByteConsumed(context))) : 0;
    Describe(std::move(description));
  }

  void Describe(std::string description) {
    fault.description = fault.line ? "line " + std::to_string(fault.line) + ", column " +
                                         std::to_string(fault.column) + ": " + description
                                   : std::move(description);
  }

  void RefuseHere(xmlParserCtxtPtr at, const std::string& description) {
    const std::size_t line = at && at->input ? static_cast<std::size_t>(at->input->line) : 0;
    const std::size_t column = at && at->input ? static_cast<std::size_t>(at->input->col) : 0;
    Refuse(description, line, column);
    xmlStopParser(at);
    if (at != context) xmlStopParser(context);
  }
};

State* StateOf(void* ctx) {
  return static_cast<State*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
}

void OnError(void* ctx, xmlErrorPtr error) {
  State* state = StateOf(ctx);
  if (state == nullptr || error == nullptr || error->level < XML_ERR_ERROR) return;
  state->Refuse(OneLine(error->message), static_cast<std::size_t>(std::max(0, error->line)),
                static_cast<std::size_t>(std::max(0, error->int2)), error->code);
}

void OnStartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                    int namespaceCount, const xmlChar** namespaces, int attributeCount,
                    int defaultedCount, const xmlChar** attributes) {
  State* state = StateOf(ctx);
  if (state != nullptr && ++state->depth > kMaxDepth) {
    state->RefuseHere(static_cast<xmlParserCtxtPtr>(ctx),
                      "elements are nested deeper than " + std::to_string(kMaxDepth));
    return;
  }
  xmlSAX2StartElementNs(ctx, localname, prefix, uri, namespaceCount, namespaces, attributeCount,
                        defaultedCount, attributes);
}

void OnEndElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri) {
  State* state = StateOf(ctx);
  if (state != nullptr && state->depth > 0) --state->depth;
  xmlSAX2EndElementNs(ctx, localname, prefix, uri);
}

bool IsExternal(const xmlEntity* entity) {
  return entity->etype == XML_EXTERNAL_GENERAL_PARSED_ENTITY ||
         entity->etype == XML_EXTERNAL_GENERAL_UNPARSED_ENTITY ||
         entity->etype == XML_EXTERNAL_PARAMETER_ENTITY;
}

// Looks the entity up in the document's own declarations only. The SAX2 default would load an
// external entity's content right here; an external one refuses the input instead.
xmlEntityPtr OnGetEntity(void* ctx, const xmlChar* name) {
  auto* context = static_cast<xmlParserCtxtPtr>(ctx);
  if (context->inSubset == 0) {
    if (xmlEntityPtr predefined = xmlGetPredefinedEntity(name)) return predefined;
  }
  if (context->myDoc == nullptr) return nullptr;
  xmlEntityPtr entity = xmlGetDocEntity(context->myDoc, name);
  if (entity != nullptr && IsExternal(entity)) {
    if (State* state = StateOf(ctx)) {
      state->RefuseHere(context, std::string("the entity \"") +
                                     reinterpret_cast<const char*>(name) +
                                     "\" is external, and external entities are never loaded");
    }
    return nullptr;
  }
  return entity;
}

xmlEntityPtr OnGetParameterEntity(void* ctx, const xmlChar* name) {
  auto* context = static_cast<xmlParserCtxtPtr>(ctx);
  if (context->myDoc == nullptr) return nullptr;
  xmlEntityPtr entity = xmlGetParameterEntity(context->myDoc, name);
  if (entity != nullptr && IsExternal(entity)) {
    if (State* state = StateOf(ctx)) {
      state->RefuseHere(context, std::string("the parameter entity \"") +
                                     reinterpret_cast<const char*>(name) +
                                     "\" is external, and external entities are never loaded");
    }
    return nullptr;
  }
  return entity;
}

xmlParserInputPtr OnResolveEntity(void* /*ctx*/, const xmlChar* /*publicId*/,
                                  const xmlChar* /*systemId*/) {
  return nullptr;
}

void OnExternalSubset(void* /*ctx*/, const xmlChar* /*name*/, const xmlChar* /*externalId*/,
                      const xmlChar* /*systemId*/) {}

// What is wrong with a namespace declaration given as a default, by the rules the parser holds a
// declaration written in an element to; empty when nothing is. `name` is "xmlns" or "xmlns:p",
// `uri` the default as it is applied (a value of any type but CDATA without its outer spaces).
std::string NamespaceDefaultFault(std::string_view name, std::string_view uri) {
  const std::string_view kXmlUri(reinterpret_cast<const char*>(XML_XML_NAMESPACE));
  constexpr std::string_view kXmlnsUri = "http://www.w3.org/2000/xmlns/";
  const std::string_view prefix = name == "xmlns" ? std::string_view() : name.substr(6);
  if (prefix == "xmlns") return "the prefix xmlns is never declared";
  if (prefix == "xml") return uri == kXmlUri ? "" : "the prefix xml is bound to another namespace";
  if (uri == kXmlUri) return "the xml namespace is bound to a prefix other than xml";
  if (uri == kXmlnsUri) return "the xmlns namespace is never declared";
  if (!prefix.empty() && uri.empty()) return "a prefix is bound to no namespace";
  return "";
}

// A default of the internal subset is given to every element of its type as if written there,
// but libxml2 checks neither its name (read as a plain XML name, which may be no qualified name:
// ":d", "a:b:c") nor, for a namespace declaration, its namespace as it checks those written in an
// element: the element would then hold what reads back as no document. Such a default refuses the
// input, as the same attribute written in the element does.
void OnAttributeDecl(void* ctx, const xmlChar* element, const xmlChar* name, int type, int def,
                     const xmlChar* defaultValue, xmlEnumerationPtr values) {
  const bool givesDefault =
      defaultValue != nullptr && def != XML_ATTRIBUTE_IMPLIED && def != XML_ATTRIBUTE_REQUIRED;
  std::string fault;
  if (givesDefault) {
    const std::string_view text(reinterpret_cast<const char*>(name));
    std::string_view value(reinterpret_cast<const char*>(defaultValue));
    if (type != XML_ATTRIBUTE_CDATA) {
      value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
      value.remove_suffix(value.size() - (value.find_last_not_of(' ') + 1));
    }
    if (xmlValidateQName(name, 0) != 0) {
      fault = "its name is not a qualified name";
    } else if (text == "xmlns" || text.starts_with("xmlns:")) {
      fault = NamespaceDefaultFault(text, value);
    }
  }
  if (!fault.empty()) {
    xmlFreeEnumeration(values);
    if (State* state = StateOf(ctx)) {
      state->RefuseHere(static_cast<xmlParserCtxtPtr>(ctx),
                        std::string("the document type gives the attribute \"") +
                            reinterpret_cast<const char*>(name) + "\" of <" +
                            reinterpret_cast<const char*>(element) + "> a default, and " + fault);
    }
    return;
  }
  xmlSAX2AttributeDecl(ctx, element, name, type, def, defaultValue, values);
}

bool IsBlank(const xmlChar* text) {
  if (text == nullptr) return true;
  for (; *text; ++text) {
    if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r') return false;
  }
  return true;
}

// The node after `node` in document order, descending into it when `descend`; nullptr after the
// last. `depth` follows: 1 for the document's own children.
xmlNodePtr NextInOrder(xmlNodePtr node, bool descend, std::size_t& depth) {
  if (descend && node->children != nullptr) {
    ++depth;
    return node->children;
  }
  while (node->next == nullptr) {
    node = node->parent;
    --depth;
    if (node == nullptr || node->type == XML_DOCUMENT_NODE) return nullptr;
  }
  return node->next;
}

// After the parse, in one iterative walk: drops whitespace-only text outside xml:space="preserve",
// refuses an entity reference left unexpanded (an entity the document never declared) and checks
// the depth once more, since the content of an entity referenced a second time is copied without
// passing the element hook.
void Tidy(xmlDocPtr doc, State& state) {
  std::size_t depth = 1;
  xmlNodePtr node = doc->children;
  while (node != nullptr) {
    const auto line = [&] { return static_cast<std::size_t>(std::max(0L, xmlGetLineNo(node))); };
    if (node->type == XML_ELEMENT_NODE && depth > kMaxDepth) {
      state.Refuse("elements are nested deeper than " + std::to_string(kMaxDepth), line(), 0);
      return;
    }
    if (node->type == XML_ENTITY_REF_NODE) {
      state.Refuse(std::string("the entity \"") + reinterpret_cast<const char*>(node->name) +
                       "\" is not declared",
                   line(), 0);
      return;
    }
    const bool drop = node->type == XML_TEXT_NODE && node->parent != nullptr &&
                      node->parent->type == XML_ELEMENT_NODE && IsBlank(node->content) &&
                      xmlNodeGetSpacePreserve(node->parent) != 1;
    xmlNodePtr next = NextInOrder(node, node->type == XML_ELEMENT_NODE, depth);
    if (drop) {
      xmlUnlinkNode(node);
      xmlFreeNode(node);
    }
    node = next;
  }
}

}  // namespace

DocumentPointer ReadStrictly(std::string_view text, LoadResult& result) {
  xmlInitParser();
  const QuietErrors quiet;
  State state;
  if (text.size() > kMaxInputBytes) {
    state.Refuse(
        "the input is larger than " + std::to_string(kMaxInputBytes / (1024 * 1024)) + " MiB", 0,
        0);
    state.fault.offset = kMaxInputBytes;
    result = state.fault;
    return nullptr;
  }
  if (text.empty()) {
    state.Refuse("no root element: the input is empty", 1, 1);
    result = state.fault;
    return nullptr;
  }
  state.context = xmlCreateMemoryParserCtxt(text.data(), static_cast<int>(text.size()));
  if (state.context == nullptr) {
    state.Refuse("the XML parser could not be created", 0, 0);
    result = state.fault;
    return nullptr;
  }
  xmlParserCtxtPtr context = state.context;
  xmlCtxtUseOptions(context, kOptions);
  context->_private = &state;
  xmlSAXHandlerPtr sax = context->sax;
  sax->startElementNs = OnStartElement;
  sax->endElementNs = OnEndElement;
  sax->getEntity = OnGetEntity;
  sax->getParameterEntity = OnGetParameterEntity;
  sax->resolveEntity = OnResolveEntity;
  sax->externalSubset = OnExternalSubset;
  sax->attributeDecl = OnAttributeDecl;
  sax->warning = nullptr;
  sax->error = nullptr;
  sax->fatalError = nullptr;
  // Errors come to OnError with the parser as their context, like the SAX callbacks.
  sax->serror = OnError;

  xmlParseDocument(context);
  if (!state.refused && context->wellFormed == 0)
    state.Refuse("the input is not well-formed", 0, 0);
  if (state.code == XML_ERR_DOCUMENT_EMPTY) {
    state.Describe("no root element: the input is empty or does not start with one");
  }
  DocumentPointer doc(context->myDoc);
  context->myDoc = nullptr;
  state.context = nullptr;
  xmlFreeParserCtxt(context);

  if (!state.refused && doc == nullptr) state.Refuse("the input holds no document", 0, 0);
  if (!state.refused) Tidy(doc.get(), state);
  if (!state.refused && xmlDocGetRootElement(doc.get()) == nullptr) {
    state.Refuse("no root element", 0, 0);
  }
  if (state.refused) {
    result = state.fault;
    return nullptr;
  }
  result = LoadResult{true, "", 0, 0, 0};
  return doc;
}

}  // namespace korvelin::xml
