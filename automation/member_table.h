// The shape of an automation interface as data: its members with their dispatch ids, kinds,
// parameters and result types. The identity tables (identity.h) are written in
// these types, and the dispatch layer (dispatch.h) checks and converts arguments by them.
//
// Plain constant data, no behaviour beyond lookups. Thread-compatible.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "automation/guid.h"

namespace korvelin::automation {

using DispId = std::int32_t;

enum class MemberKind {
  kMethod,
  kPropertyGet,
};

// The automation type of a parameter or result.
enum class ValueType {
  kNone,         // no result
  kBoolean,      // automation boolean: true is -1, any non-zero value counts as true
  kLong,         // 32-bit signed integer
  kText,         // automation string
  kDoubleArray,  // array of doubles
  kElement,      // XML element (IXMLDOMElement), or nothing
  kDocument,     // XML document (IXMLDOMDocument2), or nothing
  kEntity,       // host entity (AcadEntity), or nothing
};

struct ParamInfo {
  std::string_view name;
  ValueType type;
  bool byRef;
};

struct MemberInfo {
  DispId dispid;
  std::string_view name;
  MemberKind kind;
  std::span<const ParamInfo> params;
  ValueType result;
};

struct InterfaceInfo {
  std::string_view name;
  Guid iid;
  bool dual;  // false: dispatch only
  std::span<const MemberInfo> members;
};

// The member with that dispatch id, or nullptr.
constexpr const MemberInfo* FindMember(const InterfaceInfo& interface, DispId dispid) {
  for (const MemberInfo& member : interface.members) {
    if (member.dispid == dispid) return &member;
  }
  return nullptr;
}

// The member with that name, letters compared without regard to case as automation names are;
// nullptr when there is none.
const MemberInfo* FindMember(const InterfaceInfo& interface, std::string_view name);

// Text of a value type as an interface description writes it ("boolean", "IXMLDOMElement", ...).
std::string_view ValueTypeName(ValueType type);

}  // namespace korvelin::automation
