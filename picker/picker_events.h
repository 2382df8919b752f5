// The component's event interface: the sink a client implements to follow a run.
//
// Every event is a synchronous call on the thread that runs the operation, made before the
// operation goes on. Arguments are by value, except newSignString, which the handler may assign;
// the sign step reads it when the handler returns. A sink overrides the events it wants; the
// others do nothing. An exception thrown by a handler is a failure of the operation that raised
// the event.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "picker/member_table.h"
#include "xml/document.h"

namespace korvelin::picker {

class PickerEvents {
 public:
  virtual ~PickerEvents() = default;

  virtual void OnBeginScan(std::int32_t /*count*/) {}
  virtual void OnScan(std::int32_t /*count*/, std::int32_t /*point*/) {}
  virtual void OnEndScan() {}
  virtual void OnBeginPick(std::int32_t /*count*/) {}
  virtual void OnPick(std::int32_t /*count*/, std::int32_t /*point*/) {}
  virtual void OnEndPick(const xml::Element& /*props*/) {}
  virtual void OnBeginPickDetail(std::int32_t /*count*/) {}
  virtual void OnPickDetail(std::int32_t /*count*/, std::int32_t /*point*/) {}
  virtual void OnEndPickDetail(const xml::Element& /*props*/) {}
  virtual void OnBeginSign(std::int32_t /*count*/, std::string& /*newSignString*/) {}
  virtual void OnSign(std::int32_t /*count*/, std::int32_t /*point*/) {}
  virtual void OnEndSign() {}
  virtual void OnBeginSplit(const std::string& /*fielName*/) {}
  virtual void OnEndSplit() {}
};

// Dispatch ids of the events, as the event interface numbers them.
inline constexpr DispId kDispIdOnBeginScan = 1;
inline constexpr DispId kDispIdOnScan = 2;
inline constexpr DispId kDispIdOnEndScan = 3;
inline constexpr DispId kDispIdOnBeginPick = 4;
inline constexpr DispId kDispIdOnPick = 5;
inline constexpr DispId kDispIdOnEndPick = 6;
inline constexpr DispId kDispIdOnBeginPickDetail = 7;
inline constexpr DispId kDispIdOnPickDetail = 8;
inline constexpr DispId kDispIdOnEndPickDetail = 9;
inline constexpr DispId kDispIdOnBeginSign = 10;
inline constexpr DispId kDispIdOnSign = 11;
inline constexpr DispId kDispIdOnEndSign = 12;
inline constexpr DispId kDispIdOnBeginSplit = 13;
inline constexpr DispId kDispIdOnEndSplit = 14;

inline constexpr std::array<ParamInfo, 1> kCountParams{{{"count", ValueType::kLong, false}}};
inline constexpr std::array<ParamInfo, 2> kProgressParams{{
    {"count", ValueType::kLong, false},
    {"point", ValueType::kLong, false},
}};
inline constexpr std::array<ParamInfo, 1> kPropsParams{{{"props", ValueType::kElement, false}}};
inline constexpr std::array<ParamInfo, 2> kBeginSignParams{{
    {"count", ValueType::kLong, false},
    {"newSignString", ValueType::kText, true},
}};
inline constexpr std::array<ParamInfo, 1> kBeginSplitParams{
    {{"fielName", ValueType::kText, false}}};

// The events in interface order.
inline constexpr std::array<MemberInfo, 14> kPickerEventMembers{{
    {kDispIdOnBeginScan, "OnBeginScan", MemberKind::kMethod, kCountParams, ValueType::kNone},
    {kDispIdOnScan, "OnScan", MemberKind::kMethod, kProgressParams, ValueType::kNone},
    {kDispIdOnEndScan, "OnEndScan", MemberKind::kMethod, {}, ValueType::kNone},
    {kDispIdOnBeginPick, "OnBeginPick", MemberKind::kMethod, kCountParams, ValueType::kNone},
    {kDispIdOnPick, "OnPick", MemberKind::kMethod, kProgressParams, ValueType::kNone},
    {kDispIdOnEndPick, "OnEndPick", MemberKind::kMethod, kPropsParams, ValueType::kNone},
    {kDispIdOnBeginPickDetail, "OnBeginPickDetail", MemberKind::kMethod, kCountParams,
     ValueType::kNone},
    {kDispIdOnPickDetail, "OnPickDetail", MemberKind::kMethod, kProgressParams, ValueType::kNone},
    {kDispIdOnEndPickDetail, "OnEndPickDetail", MemberKind::kMethod, kPropsParams,
     ValueType::kNone},
    {kDispIdOnBeginSign, "OnBeginSign", MemberKind::kMethod, kBeginSignParams, ValueType::kNone},
    {kDispIdOnSign, "OnSign", MemberKind::kMethod, kProgressParams, ValueType::kNone},
    {kDispIdOnEndSign, "OnEndSign", MemberKind::kMethod, {}, ValueType::kNone},
    {kDispIdOnBeginSplit, "OnBeginSplit", MemberKind::kMethod, kBeginSplitParams, ValueType::kNone},
    {kDispIdOnEndSplit, "OnEndSplit", MemberKind::kMethod, {}, ValueType::kNone},
}};

}  // namespace korvelin::picker
