/*
 * Searches an interface's members by name and gives the display text of value types. Both are
 * plain lookups that keep no state.
 */
#include "automation/member_table.h"

#include "core/ascii_case.h"

namespace korvelin::automation {

// Scans in table order, so the first match wins. The result points into the interface's own table
// and is valid as long as that table.
const MemberInfo* FindMember(const InterfaceInfo& interface, std::string_view name) {
  for (const MemberInfo& member : interface.members) {
    if (EqualsNoCase(member.name, name)) return &member;
  }
  return nullptr;
}

std::string_view ValueTypeName(ValueType type) {
  switch (type) {
    case ValueType::kNone:
      return "none";
    case ValueType::kBoolean:
      return "boolean";
    case ValueType::kLong:
      return "long";
    case ValueType::kText:
      return "text";
    case ValueType::kDoubleArray:
      return "array of doubles";
    case ValueType::kElement:
      return "IXMLDOMElement";
    case ValueType::kDocument:
      return "IXMLDOMDocument2";
    case ValueType::kEntity:
      return "AcadEntity";
  }
  // Reached only by a value that is none of the enumerators, such as one made by a cast.
  return "?";
}

}  // namespace korvelin::automation
