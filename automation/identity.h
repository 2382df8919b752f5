// The component's identities: the type library, the two creatable classes with their ProgIDs and
// class ids, their default interfaces with the members in interface order, and the event
// interface. A registering front end and the dispatch layer read these tables; nothing else
// spells an identity.
//
// Interface names keep their automation spelling ("_Picker", "__Picker", "_PickConfig") here
// only; in C++ the interfaces are PickerInterface, PickerEvents and config::PickConfig.
// Constant data. Thread-compatible.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "automation/guid.h"
#include "automation/member_table.h"

namespace korvelin::automation {

// An aggregate filled by position, so the order of the fields is part of how kTypeLibrary is
// written. The name is a view and must refer to text that lives as long as the entry, as a string
// literal does.
struct TypeLibraryInfo {
  std::string_view name;
  Guid libid;
  std::uint16_t majorVersion;
  std::uint16_t minorVersion;
  std::uint32_t lcid;
};

// By position, 35 is the major version, 0 the minor version and 0x409 the lcid.
inline constexpr TypeLibraryInfo kTypeLibrary{
    "Korvelin", Guid::Parse("{344D9F34-DAA6-4414-AF69-1B4741AA9FE4}"), 35, 0, 0x409};

// The module that carries the classes and the type library.
inline constexpr std::string_view kModuleName = "Korvelin.dll";

// ---- _Picker ------------------------------------------------------------------------------

inline constexpr DispId kDispIdHasErr = 0x68030001;
// Lower than the id of HasErr, although HasErr comes first in kPickerMembers. That is harmless,
// because FindMember compares ids and never uses them as positions.
inline constexpr DispId kDispIdErrDescription = 0x68030000;
// Ids are what clients pass to Invoke, and a client may keep one it got from GetDispId, so
// changing a value breaks such callers. Within an interface they must differ: FindMember returns
// the first match, and equal case labels in InvokePicker would not compile.
inline constexpr DispId kDispIdExcute = 0x60030004;
// The ids have gaps. 0x60030005 belongs to no member, so invoking it on a Picker ends in
// kMemberNotFound.
inline constexpr DispId kDispIdScanFrame = 0x60030006;
inline constexpr DispId kDispIdGetResult = 0x60030007;
inline constexpr DispId kDispIdSplitFile = 0x6003000a;

// The position in this list is the index InvokePicker reads: IsPick is a.Boolean(2), SignXml is
// a.Text(5). The length is the argument count Invoke demands. InvokePicker chooses each conversion
// itself and does not look at the type given here, so a change of order or type has to be made in
// both places.
inline constexpr std::array<ParamInfo, 6> kExcuteParams{{
    {"acadFile", ValueType::kText, false},
    {"pickCfgFile", ValueType::kText, false},
    {"IsPick", ValueType::kBoolean, false},
    {"IsSign", ValueType::kBoolean, false},
    {"IsSplit", ValueType::kBoolean, false},
    {"SignXml", ValueType::kText, false},
}};
// Indices 1 to 4 are all elements, so exchanging two of them would still compile and convert, but
// pass the wrong element. The detail bar template comes before the title bar.
inline constexpr std::array<ParamInfo, 8> kScanFrameParams{{
    {"acadFrameEntity", ValueType::kEntity, false},
    {"xmlFrameEle", ValueType::kElement, false},
    {"xmlDetailBarTemplateEle", ValueType::kElement, false},
    {"xmlTitleBarEle", ValueType::kElement, false},
    {"xmlSignEle", ValueType::kElement, false},
    {"IsPick", ValueType::kBoolean, false},
    {"IsSign", ValueType::kBoolean, false},
    {"IsSplit", ValueType::kBoolean, false},
}};
// The two points are marked by reference, matching DoubleArrayRef and WriteBack in InvokePicker.
// That code does not consult the flag, so setting it here does not by itself cause a write-back.
inline constexpr std::array<ParamInfo, 3> kSplitFileParams{{
    {"SplitPoint1", ValueType::kDoubleArray, true},
    {"SplitPoint2", ValueType::kDoubleArray, true},
    {"fileName", ValueType::kText, false},
}};

// Each row gives id, name, kind, parameters and result type. Names are matched apart from letter
// case, so a client has to ask for "Excute" as spelled here. The parameter lists are held as
// spans, which refer to the arrays above without copying them; an empty pair of braces means no
// parameters. A new row also needs a case in InvokePicker.
inline constexpr std::array<MemberInfo, 6> kPickerMembers{{
    {kDispIdHasErr, "HasErr", MemberKind::kPropertyGet, {}, ValueType::kBoolean},
    {kDispIdErrDescription, "ErrDescription", MemberKind::kPropertyGet, {}, ValueType::kText},
    {kDispIdExcute, "Excute", MemberKind::kMethod, kExcuteParams, ValueType::kDocument},
    {kDispIdScanFrame, "ScanFrame", MemberKind::kMethod, kScanFrameParams, ValueType::kElement},
    {kDispIdGetResult, "GetResult", MemberKind::kMethod, {}, ValueType::kText},
    {kDispIdSplitFile, "SplitFile", MemberKind::kMethod, kSplitFileParams, ValueType::kElement},
}};

// The member array converts to a span, so this entry refers to kPickerMembers and does not own a
// copy. The flag true marks the interface as dual.
inline constexpr InterfaceInfo kPickerInterface{
    "_Picker", Guid::Parse("{A7C712DC-5E26-411F-86C3-80BCCB53F7BF}"), true, kPickerMembers};

// ---- __Picker (events) --------------------------------------------------------------------

// Dispatch ids of the events, as the event interface numbers them.
inline constexpr DispId kDispIdOnBeginScan = 1;
// Event ids travel the other way: DispatchEventSink passes them to its handler. DefaultInterface
// never returns the event interface, so invoking id 2 on a Picker gives kMemberNotFound.
inline constexpr DispId kDispIdOnScan = 2;
inline constexpr DispId kDispIdOnEndScan = 3;
inline constexpr DispId kDispIdOnBeginPick = 4;
inline constexpr DispId kDispIdOnPick = 5;
inline constexpr DispId kDispIdOnEndPick = 6;
inline constexpr DispId kDispIdOnBeginPickDetail = 7;
inline constexpr DispId kDispIdOnPickDetail = 8;
inline constexpr DispId kDispIdOnEndPickDetail = 9;
// The one event whose argument is read back after the handler returns.
inline constexpr DispId kDispIdOnBeginSign = 10;
inline constexpr DispId kDispIdOnSign = 11;
inline constexpr DispId kDispIdOnEndSign = 12;
inline constexpr DispId kDispIdOnBeginSplit = 13;
inline constexpr DispId kDispIdOnEndSplit = 14;

// Shared by the begin events that carry just a count. The outer braces are for std::array and the
// array inside it, the innermost for the one ParamInfo.
inline constexpr std::array<ParamInfo, 1> kCountParams{{{"count", ValueType::kLong, false}}};
// Shared by OnScan, OnPick, OnPickDetail and OnSign. The order matches the {count, point} list
// that DispatchEventSink builds.
inline constexpr std::array<ParamInfo, 2> kProgressParams{{
    {"count", ValueType::kLong, false},
    {"point", ValueType::kLong, false},
}};
inline constexpr std::array<ParamInfo, 1> kPropsParams{{{"props", ValueType::kElement, false}}};
// newSignString has to stay at index 1, because DispatchEventSink::OnBeginSign takes the new text
// from args[1].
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

// The flag false marks this interface as dispatch only, unlike the two default interfaces.
inline constexpr InterfaceInfo kPickerEventsInterface{
    "__Picker", Guid::Parse("{3A16EDAE-110A-47AF-ACFC-13748F6261B7}"), false, kPickerEventMembers};

// ---- _PickConfig --------------------------------------------------------------------------

inline constexpr DispId kDispIdGetFrame = 0x60030000;
// An id is looked up only in the interface of the object called, so this one sent to a Picker is
// not found.
inline constexpr DispId kDispIdGetTitleBar = 0x60030001;
inline constexpr DispId kDispIdGetDetailBarTemplate = 0x60030002;
inline constexpr DispId kDispIdInit = 0x60030003;

// Shared by the three lookups. By reference, so InvokePickConfig reads it with TextRef, which
// takes a string only, and writes it back.
inline constexpr std::array<ParamInfo, 1> kLookupParams{{{"frameName", ValueType::kText, true}}};
// By value, so it is read with Text, which also converts numbers and booleans.
inline constexpr std::array<ParamInfo, 1> kInitParams{{{"pickCfgFile", ValueType::kText, false}}};

// Rows as in kPickerMembers, with the matching cases in InvokePickConfig.
inline constexpr std::array<MemberInfo, 4> kPickConfigMembers{{
    {kDispIdGetFrame, "GetFrame", MemberKind::kMethod, kLookupParams, ValueType::kElement},
    {kDispIdGetTitleBar, "GetTitleBar", MemberKind::kMethod, kLookupParams, ValueType::kElement},
    {kDispIdGetDetailBarTemplate, "GetDetailBarTemplate", MemberKind::kMethod, kLookupParams,
     ValueType::kElement},
    {kDispIdInit, "Init", MemberKind::kMethod, kInitParams, ValueType::kNone},
}};

inline constexpr InterfaceInfo kPickConfigInterface{
    "_PickConfig", Guid::Parse("{7FEB4E52-A192-4977-AD87-34815DECF17B}"), true, kPickConfigMembers};

// ---- Classes ------------------------------------------------------------------------------

enum class ThreadingModel { kApartment };

// Ties a class to its tables by pointer. The entry owns nothing, so the interfaces it points to
// must have static storage, as the constants above do.
struct ClassInfo {
  std::string_view name;
  Guid clsid;
  std::string_view progId;
  const InterfaceInfo* defaultInterface;
  const InterfaceInfo* defaultSource;  // nullptr: the class raises no events
  ThreadingModel threading;
};

// CreateObject recognises the class by the address of this entry. Being an inline variable, it has
// one address in the whole program; a separate copy in each source file would break that
// comparison.
inline constexpr ClassInfo kPickerClass{"Picker",
                                        Guid::Parse("{29202980-2DA2-4C7B-A445-264FB11FBFE9}"),
                                        "Korvelin.Picker",
                                        &kPickerInterface,
                                        &kPickerEventsInterface,
                                        ThreadingModel::kApartment};

inline constexpr ClassInfo kPickConfigClass{"PickConfig",
                                            Guid::Parse("{3A69216D-63E1-4217-92B1-D60BA53EB868}"),
                                            "Korvelin.PickConfig",
                                            &kPickConfigInterface,
                                            nullptr,
                                            ThreadingModel::kApartment};

// The creatable classes, in the order a registering front end registers them.
inline constexpr std::array<const ClassInfo*, 2> kClasses{&kPickerClass, &kPickConfigClass};

}  // namespace korvelin::automation
