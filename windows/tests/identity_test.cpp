// The compiled type library of Korvelin.dll against the component's identity tables: the library
// id, version and locale; both classes with their default and source interfaces; every interface's
// id, kind (dual or dispatch only) and members in order with dispatch ids, kinds, parameter names,
// directions and types. Run under Wine with the path of the DLL.
#include "automation/identity.h"

#include <windows.h>

#include <oleauto.h>

#include <string>

#include "windows/common/text.h"
#include "windows/tests/check.h"

namespace {

using korvelin::windows::FromBstr;
using korvelin::windows::Widen;
using korvelin::windows::test::Checks;
namespace automation = korvelin::automation;

// Copies the table's own GUID type field by field into the Windows one, so that table ids can be
// passed to type library lookups and to IsEqualGUID. Data4 is a plain array, so its eight bytes
// are copied one at a time.
GUID ToGuid(const automation::Guid& g) {
  GUID out{};
  out.Data1 = g.data1;
  out.Data2 = g.data2;
  out.Data3 = g.data3;
  for (int i = 0; i < 8; ++i) out.Data4[i] = g.data4[static_cast<std::size_t>(i)];
  return out;
}

// With the default id, MEMBERID_NIL, GetDocumentation gives the name of the type itself; with a
// member id it gives that member's name. The BSTR belongs to the caller, so the text is copied
// before it is freed.
std::string NameOf(ITypeInfo* info, MEMBERID id = MEMBERID_NIL) {
  BSTR name = nullptr;
  info->GetDocumentation(id, &name, nullptr, nullptr, nullptr);
  std::string text = FromBstr(name);
  ::SysFreeString(name);
  return text;
}

// The text of a parameter or result type as the identity tables name its value type.
std::string TypeText(ITypeInfo* info, const TYPEDESC& desc) {
  // Compares types as text, so every case must yield exactly the word ValueTypeName gives for a
  // match.
  switch (desc.vt) {
    case VT_BOOL:
      return "boolean";
    case VT_I4:
      return "long";
    case VT_BSTR:
      return "text";
    case VT_DISPATCH:
      return "AcadEntity";
    case VT_SAFEARRAY:
      // The element type sits in lptdesc. An array of anything but doubles becomes plain "array",
      // so the two kinds stay distinct in a comparison.
      return desc.lptdesc->vt == VT_R8 ? "array of doubles" : "array";
    case VT_PTR:
      // Pointers are stripped by recursion, so a BSTR and a pointer to a BSTR both read "text",
      // and a pointer to an interface reads as the interface's name. Direction is therefore lost
      // here and CheckMembers tests it from the parameter flags.
      return TypeText(info, *desc.lptdesc);
    case VT_USERDEFINED: {
      ITypeInfo* referenced = nullptr;
      if (FAILED(info->GetRefTypeInfo(desc.hreftype, &referenced))) return "?";
      std::string name = NameOf(referenced);
      referenced->Release();
      return name;
    }
    default:
      // A type without a case keeps its number, so a VT_I2 parameter reads "vt 2" in the failure
      // message.
      return "vt " + std::to_string(desc.vt);
  }
}

// One interface's members against its table. `vtable` is the interface half of a dual interface
// (parameters with their [out, retval] result), or the dispinterface itself.
void CheckMembers(Checks& checks, ITypeInfo* info, const automation::InterfaceInfo& table) {
  TYPEATTR* attr = nullptr;
  info->GetTypeAttr(&attr);
  const std::string where = std::string(table.name) + ": ";
  // The interface's own members, in order (the inherited ones are not listed here).
  checks.Check(attr->cFuncs == table.members.size(),
               where + "member count " + std::to_string(attr->cFuncs));
  // Both limits are needed: when the counts differ, the members at shared positions are still
  // compared and neither list is read past its end.
  for (UINT i = 0; i < attr->cFuncs && i < table.members.size(); ++i) {
    const automation::MemberInfo& member = table.members[i];
    FUNCDESC* func = nullptr;
    info->GetFuncDesc(i, &func);
    const std::string name = NameOf(info, func->memid);
    const std::string at = where + std::string(member.name) + ": ";
    checks.Check(name == member.name, at + "member " + std::to_string(i) + " is " + name);
    checks.Check(func->memid == member.dispid, at + "dispatch id");
    // Only property get is told apart; any other invoke kind has to match a table kind other than
    // kPropertyGet.
    const bool propget = func->invkind == INVOKE_PROPERTYGET;
    checks.Check(propget == (member.kind == automation::MemberKind::kPropertyGet), at + "kind");

    BSTR names[32] = {};
    UINT count = 0;
    info->GetNames(func->memid, names, 32, &count);
    // The names are the member's, then its parameters'; a result is the last [out, retval].
    std::size_t params = 0;
    for (SHORT p = 0; p < func->cParams; ++p) {
      const ELEMDESC& elem = func->lprgelemdescParam[p];
      const USHORT flags = elem.paramdesc.wParamFlags;
      // This test comes before the by-reference one because a retval parameter is also marked out.
      // It is compared with the table's result and skipped without advancing params, since the
      // table lists results apart from parameters. For two parameters and a result, p runs from 0
      // to 2 while params ends at 2.
      if (flags & PARAMFLAG_FRETVAL) {
        checks.Check(TypeText(info, elem.tdesc) == automation::ValueTypeName(member.result),
                     at + "result type " + TypeText(info, elem.tdesc));
        continue;
      }
      if (params >= member.params.size()) {
        checks.Check(false, at + "more parameters than the table has");
        // Leaving here keeps member.params from being indexed past its end. params then equals the
        // table's size, so the count check below passes and the failure just recorded is the one
        // that reports the surplus.
        break;
      }
      const automation::ParamInfo& param = member.params[params];
      // Entry 0 is the member's own name, so parameter p is at p + 1. A parameter the library
      // leaves unnamed falls outside count and is compared as an empty string.
      const std::string paramName =
          static_cast<UINT>(p + 1) < count ? FromBstr(names[p + 1]) : std::string();
      checks.Check(paramName == param.name,
                   at + "parameter " + std::to_string(p) + " is " + paramName);
      const bool byRef = (flags & PARAMFLAG_FOUT) != 0;
      checks.Check(byRef == param.byRef, at + std::string(param.name) + " by reference");
      // By reference is a pointer to the value; objects are pointers by value already.
      if (byRef) checks.Check(elem.tdesc.vt == VT_PTR, at + std::string(param.name) + " pointer");
      checks.Check(TypeText(info, elem.tdesc) == automation::ValueTypeName(param.type),
                   at + std::string(param.name) + " type " + TypeText(info, elem.tdesc));
      ++params;
    }
    checks.Check(params == member.params.size(), at + "parameter count");
    // The parameters are scanned afresh because the loop above can stop early, before it reaches a
    // retval parameter.
    if (member.result == automation::ValueType::kNone) {
      bool hasResult = false;
      for (SHORT p = 0; p < func->cParams; ++p) {
        hasResult |= (func->lprgelemdescParam[p].paramdesc.wParamFlags & PARAMFLAG_FRETVAL) != 0;
      }
      checks.Check(!hasResult, at + "no result");
    }
    // GetNames hands over ownership of the strings it filled in, which are the first count
    // entries.
    for (UINT n = 0; n < count; ++n) ::SysFreeString(names[n]);
    // elem refers into this descriptor, so it can be released only after the last parameter check.
    info->ReleaseFuncDesc(func);
  }
  info->ReleaseTypeAttr(attr);
}

void CheckInterface(Checks& checks, ITypeLib* library, const automation::InterfaceInfo& table) {
  ITypeInfo* info = nullptr;
  // For a dual interface the lookup by id yields the dispinterface half, which is why the kind
  // check below expects TKIND_DISPATCH for dual and dispatch-only interfaces alike.
  if (FAILED(library->GetTypeInfoOfGuid(ToGuid(table.iid), &info))) {
    checks.Check(false, std::string(table.name) + " is in the library");
    return;
  }
  checks.Check(NameOf(info) == table.name, std::string(table.name) + " name");
  TYPEATTR* attr = nullptr;
  info->GetTypeAttr(&attr);
  checks.Check(attr->typekind == TKIND_DISPATCH, std::string(table.name) + " is a dispinterface");
  const bool dual = (attr->wTypeFlags & TYPEFLAG_FDUAL) != 0;
  checks.Check(dual == table.dual, std::string(table.name) + " dual");
  info->ReleaseTypeAttr(attr);
  // Follows what the library reports, not table.dual: an interface that is not dual has no other
  // half to fetch, and vtable would stay null.
  if (dual) {
    HREFTYPE reference = 0;
    ITypeInfo* vtable = nullptr;
    // Index -1 asks a dual dispinterface for its interface half. That half lists its own functions
    // without those of IDispatch, and gives results as retval parameters, as CheckMembers expects.
    info->GetRefTypeOfImplType(static_cast<UINT>(-1), &reference);
    info->GetRefTypeInfo(reference, &vtable);
    CheckMembers(checks, vtable, table);
    vtable->Release();
  } else {
    CheckMembers(checks, info, table);
  }
  info->Release();
}

void CheckClass(Checks& checks, ITypeLib* library, const automation::ClassInfo& table) {
  ITypeInfo* info = nullptr;
  if (FAILED(library->GetTypeInfoOfGuid(ToGuid(table.clsid), &info))) {
    checks.Check(false, std::string(table.name) + " is in the library");
    return;
  }
  checks.Check(NameOf(info) == table.name, std::string(table.name) + " name");
  TYPEATTR* attr = nullptr;
  info->GetTypeAttr(&attr);
  checks.Check(attr->typekind == TKIND_COCLASS, std::string(table.name) + " is a class");
  checks.Check((attr->wTypeFlags & TYPEFLAG_FCANCREATE) != 0,
               std::string(table.name) + " is creatable");
  bool defaultFound = false;
  // A class without a source in the table starts out as matched. If the library names a default
  // source after all, the loop sets this to false.
  bool sourceFound = table.defaultSource == nullptr;
  for (UINT i = 0; i < attr->cImplTypes; ++i) {
    INT flags = 0;
    info->GetImplTypeFlags(i, &flags);
    HREFTYPE reference = 0;
    ITypeInfo* implemented = nullptr;
    info->GetRefTypeOfImplType(i, &reference);
    info->GetRefTypeInfo(reference, &implemented);
    const std::string name = NameOf(implemented);
    implemented->Release();
    // A default source carries the default flag too, so the combined test must come first;
    // otherwise the event interface would be compared with the default interface. Entries without
    // the default flag are ignored.
    if ((flags & IMPLTYPEFLAG_FDEFAULT) && (flags & IMPLTYPEFLAG_FSOURCE)) {
      // The null test guards the name lookup for a table entry that has no source.
      sourceFound = table.defaultSource && name == table.defaultSource->name;
    } else if (flags & IMPLTYPEFLAG_FDEFAULT) {
      defaultFound = name == table.defaultInterface->name;
    }
  }
  checks.Check(defaultFound, std::string(table.name) + " default interface");
  checks.Check(sourceFound, std::string(table.name) + " default source");
  info->ReleaseTypeAttr(attr);
  info->Release();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  Checks checks;
  if (argc < 2) {
    std::printf("usage: identity_test PATH-OF-Korvelin.dll\n");
    return 2;
  }
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  ITypeLib* library = nullptr;
  // REGKIND_NONE loads the library from the given path without registering it.
  const HRESULT hr = ::LoadTypeLibEx(argv[1], REGKIND_NONE, &library);
  checks.Check(SUCCEEDED(hr), "the DLL carries a type library");
  // After a failed load the remaining checks are skipped, since they all need the library; the
  // failure is already recorded above.
  if (library) {
    TLIBATTR* attr = nullptr;
    library->GetLibAttr(&attr);
    checks.Check(IsEqualGUID(attr->guid, ToGuid(automation::kTypeLibrary.libid)), "library id");
    checks.Check(attr->wMajorVerNum == automation::kTypeLibrary.majorVersion &&
                     attr->wMinorVerNum == automation::kTypeLibrary.minorVersion,
                 "library version");
    checks.Check(attr->lcid == automation::kTypeLibrary.lcid, "library locale");
    library->ReleaseTLibAttr(attr);
    BSTR name = nullptr;
    // Index -1 asks for the name of the library itself, not of one of its types.
    library->GetDocumentation(-1, &name, nullptr, nullptr, nullptr);
    checks.Check(FromBstr(name) == automation::kTypeLibrary.name, "library name");
    ::SysFreeString(name);

    for (const automation::InterfaceInfo* table :
         {&automation::kPickerInterface, &automation::kPickerEventsInterface,
          &automation::kPickConfigInterface}) {
      CheckInterface(checks, library, *table);
    }
    for (const automation::ClassInfo* table : automation::kClasses)
      CheckClass(checks, library, *table);
    // The library is released while COM is still initialized on this thread.
    library->Release();
  }
  ::CoUninitialize();
  return checks.Finish();
}
