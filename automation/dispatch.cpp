/*
 * Carries a late-bound call from a dispatch id and a variant list to a typed C++ call and back.
 * Invoke picks the object's interface table, finds the member, checks the argument count and hands
 * over to the switch for that object type. The switch reads each argument through Arguments, which
 * converts it and names the parameter when that fails, and wraps the result in a Variant.
 * By-reference values go back into the caller's list only after the member has returned. The
 * switches and the tables in identity.h describe the same members and have to change together.
 */
#include "automation/dispatch.h"

#include <charconv>

#include "automation/com_error.h"
#include "automation/identity.h"
#include "config/pick_config.h"
#include "picker/picker_interface.h"

namespace korvelin::automation {
namespace {

// The cast to unsigned makes a negative id print as its bit pattern: -1 gives "0xffffffff", not a
// minus sign. A 32-bit value needs at most 8 hex digits, so the buffer is large enough.
std::string Hex(DispId dispid) {
  char buffer[16];
  const auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::uint32_t>(dispid), 16);
  return "0x" + std::string(buffer, ec == std::errc() ? end : buffer);
}

// Reads the arguments of one call by the member's parameter list.
class Arguments {
 public:
  // Keeps references only, so the member entry and the argument list must outlive this object.
  // Both belong to the running Invoke call.
  Arguments(const MemberInfo& member, std::vector<Variant>& args) : member_(member), args_(args) {}

 private:
  // Runs one conversion and, on a ComError, throws a new one with the same code and the argument's
  // place added. Places count from 1, so index 2 of Excute reads "(argument 3, IsPick, of
  // Excute)". Neither args_ nor params is bounds-checked here; the count check in Invoke keeps i
  // in range.
  template <typename Conversion>
  auto Convert(std::size_t i, Conversion conversion) const {
    try {
      return conversion(args_[i]);
    } catch (const ComError& e) {
      throw ComError(e.code(), std::string(e.what()) + " (argument " + std::to_string(i + 1) +
                                   ", " + std::string(member_.params[i].name) + ", of " +
                                   std::string(member_.name) + ")");
    }
  }

 public:
  std::string Text(std::size_t i) const {
    return Convert(i, [](const Variant& v) { return v.AsString(); });
  }
  bool Boolean(std::size_t i) const {
    return Convert(i, [](const Variant& v) { return v.AsBool(); });
  }
  xml::Element Element(std::size_t i) const {
    return Convert(i, [](const Variant& v) { return v.AsElement(); });
  }
  std::shared_ptr<host::AcadEntity> Entity(std::size_t i) const {
    return Convert(i, [](const Variant& v) { return v.AsEntity(); });
  }
  // A by-reference parameter takes only a value of its own kind, as an automation server's
  // by-reference coercion does.
  std::string TextRef(std::size_t i) const {
    return Convert(i, [](const Variant& v) { return v.GetString(); });
  }
  std::vector<double> DoubleArrayRef(std::size_t i) const {
    return Convert(i, [](const Variant& v) { return v.AsDoubleArray(); });
  }
  void WriteBack(std::size_t i, Variant value) { args_[i] = std::move(value); }

 private:
  const MemberInfo& member_;
  std::vector<Variant>& args_;
};

Variant InvokePicker(picker::PickerInterface& picker, const MemberInfo& member,
                     std::vector<Variant>& args) {
  Arguments a(member, args);
  switch (member.dispid) {
    case kDispIdHasErr:
      return Variant::FromBool(picker.HasErr());
    case kDispIdErrDescription:
      return Variant(picker.ErrDescription());
    case kDispIdExcute:
      // All conversions finish before Excute starts, so a bad argument means the member never
      // runs. C++ leaves their order unspecified: with two bad arguments, either may be the one
      // reported.
      return Variant(
          picker.Excute(a.Text(0), a.Text(1), a.Boolean(2), a.Boolean(3), a.Boolean(4), a.Text(5)));
    case kDispIdScanFrame:
      return Variant(picker.ScanFrame(a.Entity(0), a.Element(1), a.Element(2), a.Element(3),
                                      a.Element(4), a.Boolean(5), a.Boolean(6), a.Boolean(7)));
    case kDispIdGetResult:
      return Variant(picker.GetResult());
    // The member works on local copies of the points. They are moved into args after it returns,
    // so if SplitFile or the conversion of the file name throws, the caller's values stay as they
    // were.
    case kDispIdSplitFile: {
      std::vector<double> point1 = a.DoubleArrayRef(0);
      std::vector<double> point2 = a.DoubleArrayRef(1);
      const xml::Element split = picker.SplitFile(point1, point2, a.Text(2));
      a.WriteBack(0, Variant(std::move(point1)));
      a.WriteBack(1, Variant(std::move(point2)));
      return Variant(split);
    }
    // Reached when the member table lists an id that has no case above.
    default:
      break;
  }
  throw ComError(kMemberNotFound, "Member not found: " + std::string(member.name));
}

Variant InvokePickConfig(config::PickConfig& pickConfig, const MemberInfo& member,
                         std::vector<Variant>& args) {
  Arguments a(member, args);
  switch (member.dispid) {
    case kDispIdGetFrame:
    case kDispIdGetTitleBar:
    case kDispIdGetDetailBarTemplate: {
      const std::string frameName = a.TextRef(0);
      // The three lookups share one parameter list and one result type, so only the call itself
      // depends on the id.
      xml::Element element = member.dispid == kDispIdGetFrame ? pickConfig.GetFrame(frameName)
                             : member.dispid == kDispIdGetTitleBar
                                 ? pickConfig.GetTitleBar(frameName)
                                 : pickConfig.GetDetailBarTemplate(frameName);
      a.WriteBack(0, Variant(frameName));
      return Variant(element);
    }
    case kDispIdInit:
      // The table gives Init no result, which the caller sees as an empty Variant.
      pickConfig.Init(a.Text(0));
      return Variant();
    default:
      break;
  }
  throw ComError(kMemberNotFound, "Member not found: " + std::string(member.name));
}

}  // namespace

// Finds the interface from the object's dynamic type. The returned reference is to a constant
// table, so it stays valid after the object is gone.
const InterfaceInfo& DefaultInterface(const ComObject& object) {
  if (dynamic_cast<const picker::PickerInterface*>(&object)) return kPickerInterface;
  if (dynamic_cast<const config::PickConfig*>(&object)) return kPickConfigInterface;
  throw ComError(kNoInterface, "No such interface supported: the object is neither a " +
                                   std::string(kPickerClass.name) + " nor a " +
                                   std::string(kPickConfigClass.name));
}

DispId GetDispId(const ComObject& object, std::string_view name) {
  const InterfaceInfo& interface = DefaultInterface(object);
  const MemberInfo* member = FindMember(interface, name);
  if (!member) {
    throw ComError(kUnknownName, "Unknown name: " + std::string(interface.name) +
                                     " has no member \"" + std::string(name) + "\"");
  }
  return member->dispid;
}

Variant Invoke(ComObject& object, DispId dispid, std::vector<Variant>& args) {
  const InterfaceInfo& interface = DefaultInterface(object);
  const MemberInfo* member = FindMember(interface, dispid);
  if (!member) {
    throw ComError(kMemberNotFound, "Member not found: " + std::string(interface.name) +
                                        " has no member with dispatch id " + Hex(dispid));
  }
  // The count must match exactly, since no parameter is optional: Excute with 5 arguments fails
  // because its table lists 6. This has to come before the switches, which index args without
  // checking.
  if (args.size() != member->params.size()) {
    throw ComError(kBadParamCount, "Invalid number of parameters: " + std::string(member->name) +
                                       " takes " + std::to_string(member->params.size()) + ", " +
                                       std::to_string(args.size()) + " given");
  }
  if (auto* picker = dynamic_cast<picker::PickerInterface*>(&object)) {
    return InvokePicker(*picker, *member, args);
  }
  // DefaultInterface has already thrown for an object of neither type, so what is not a picker
  // here is a PickConfig and the reference cast succeeds.
  return InvokePickConfig(dynamic_cast<config::PickConfig&>(object), *member, args);
}

}  // namespace korvelin::automation
