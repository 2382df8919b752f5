/*
 * Resolves a ProgID or class id to its identity-table entry, then creates the object by comparing
 * that entry's address with the two known classes.
 */
#include "automation/class_factory.h"

#include <string>

#include "automation/com_error.h"
#include "config/pick_config.h"
#include "core/ascii_case.h"
#include "picker/picker.h"

namespace korvelin::automation {

const ClassInfo* FindClass(std::string_view progIdOrClsid) {
  const std::optional<Guid> clsid = Guid::FromString(progIdOrClsid);
  for (const ClassInfo* info : kClasses) {
    // Text that parses as a class id is compared only with class ids. Any other text, such as a
    // class id without its braces, is compared only with ProgIDs.
    if (clsid ? *clsid == info->clsid : EqualsNoCase(progIdOrClsid, info->progId)) return info;
  }
  return nullptr;
}

std::shared_ptr<ComObject> CreateObject(std::string_view progIdOrClsid) {
  const ClassInfo* info = FindClass(progIdOrClsid);
  // A null result matches neither address and falls through to the throw, as would a class added
  // to kClasses without a branch here.
  if (info == &kPickerClass) return std::make_shared<picker::Picker>();
  if (info == &kPickConfigClass) return std::make_shared<config::PickConfig>();
  throw ComError(kClassNotRegistered,
                 "Class not registered: no class has the ProgID or class id \"" +
                     std::string(progIdOrClsid) + "\"");
}

}  // namespace korvelin::automation
