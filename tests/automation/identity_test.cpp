// The identity table and the member tables, value for value.
#include "automation/identity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvelin::automation {
namespace {

// "name:type" per parameter, by-reference parameters marked "&".
std::string Signature(const MemberInfo& member) {
  std::string out;
  for (const ParamInfo& param : member.params) {
    // The comma goes in only between parameters, so a member without any starts straight with the
    // arrow: GetResult gives "->text".
    if (!out.empty()) out += ",";
    out += std::string(param.name) + ":" + std::string(ValueTypeName(param.type)) +
           (param.byRef ? "&" : "");
  }
  // Property getters carry a suffix, so turning a property into a method changes the signature
  // even when its types stay the same.
  return out + "->" + std::string(ValueTypeName(member.result)) +
         (member.kind == MemberKind::kPropertyGet ? " (propget)" : "");
}

// The expected ids are written out as literals instead of being taken from the tables. COM clients
// bind to these values, so an accidental edit of a table has to fail here.
TEST(IdentityTest, ClassesInterfacesAndTypeLibrary) {
  EXPECT_EQ(kTypeLibrary.name, "Korvelin");
  EXPECT_EQ(kTypeLibrary.libid.ToString(), "{344D9F34-DAA6-4414-AF69-1B4741AA9FE4}");
  EXPECT_EQ(kTypeLibrary.majorVersion, 35);
  EXPECT_EQ(kTypeLibrary.minorVersion, 0);
  EXPECT_EQ(kTypeLibrary.lcid, 0x409u);

  // A null sourceName marks a class that raises no events; sourceIid is then not read.
  struct Row {
    const ClassInfo& info;
    const char* clsid;
    const char* progId;
    const char* interfaceName;
    const char* iid;
    const char* sourceName;
    const char* sourceIid;
  };
  const Row rows[] = {
      {kPickerClass, "{29202980-2DA2-4C7B-A445-264FB11FBFE9}", "Korvelin.Picker", "_Picker",
       "{A7C712DC-5E26-411F-86C3-80BCCB53F7BF}", "__Picker",
       "{3A16EDAE-110A-47AF-ACFC-13748F6261B7}"},
      {kPickConfigClass, "{3A69216D-63E1-4217-92B1-D60BA53EB868}", "Korvelin.PickConfig",
       "_PickConfig", "{7FEB4E52-A192-4977-AD87-34815DECF17B}", nullptr, nullptr},
  };
  // Every class must be apartment-threaded and have a dual default interface, while an event
  // interface, where there is one, must not be dual.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.progId);
    EXPECT_EQ(row.info.clsid.ToString(), row.clsid);
    EXPECT_EQ(row.info.progId, row.progId);
    EXPECT_EQ(row.info.threading, ThreadingModel::kApartment);
    EXPECT_EQ(row.info.defaultInterface->name, row.interfaceName);
    EXPECT_EQ(row.info.defaultInterface->iid.ToString(), row.iid);
    EXPECT_TRUE(row.info.defaultInterface->dual);
    if (row.sourceName) {
      // Fatal, because the following lines go through this pointer.
      ASSERT_NE(row.info.defaultSource, nullptr);
      EXPECT_EQ(row.info.defaultSource->name, row.sourceName);
      EXPECT_EQ(row.info.defaultSource->iid.ToString(), row.sourceIid);
      EXPECT_FALSE(row.info.defaultSource->dual);
    } else {
      EXPECT_EQ(row.info.defaultSource, nullptr);
    }
  }
}

// The tables are compared position by position, so the order of the members is part of what is
// checked. A new member needs its row at the same index here as in the interface table.
TEST(IdentityTest, MembersInInterfaceOrder) {
  struct Row {
    DispId dispid;
    const char* name;
    const char* signature;
  };
  // The order is not that of the ids: HasErr comes before ErrDescription although its id is
  // higher. The ids also have gaps, for example 0x60030005, and these must stay without a member.
  const std::vector<Row> picker{
      {0x68030001, "HasErr", "->boolean (propget)"},
      {0x68030000, "ErrDescription", "->text (propget)"},
      {0x60030004, "Excute",
       "acadFile:text,pickCfgFile:text,IsPick:boolean,IsSign:boolean,IsSplit:boolean,"
       "SignXml:text->IXMLDOMDocument2"},
      {0x60030006, "ScanFrame",
       "acadFrameEntity:AcadEntity,xmlFrameEle:IXMLDOMElement,"
       "xmlDetailBarTemplateEle:IXMLDOMElement,xmlTitleBarEle:IXMLDOMElement,"
       "xmlSignEle:IXMLDOMElement,IsPick:boolean,IsSign:boolean,IsSplit:boolean"
       "->IXMLDOMElement"},
      {0x60030007, "GetResult", "->text"},
      {0x6003000a, "SplitFile",
       "SplitPoint1:array of doubles&,SplitPoint2:array of doubles&,fileName:text"
       "->IXMLDOMElement"},
  };
  const std::vector<Row> pickConfig{
      {0x60030000, "GetFrame", "frameName:text&->IXMLDOMElement"},
      {0x60030001, "GetTitleBar", "frameName:text&->IXMLDOMElement"},
      {0x60030002, "GetDetailBarTemplate", "frameName:text&->IXMLDOMElement"},
      {0x60030003, "Init", "pickCfgFile:text->none"},
  };
  // Event ids run from 1 to 14 without a gap. Only newSignString is passed by reference, so it is
  // the one value a handler can change. Parameter names are compared too, which is why "fielName"
  // has to stay as it is spelled.
  const std::vector<Row> events{
      {1, "OnBeginScan", "count:long->none"},
      {2, "OnScan", "count:long,point:long->none"},
      {3, "OnEndScan", "->none"},
      {4, "OnBeginPick", "count:long->none"},
      {5, "OnPick", "count:long,point:long->none"},
      {6, "OnEndPick", "props:IXMLDOMElement->none"},
      {7, "OnBeginPickDetail", "count:long->none"},
      {8, "OnPickDetail", "count:long,point:long->none"},
      {9, "OnEndPickDetail", "props:IXMLDOMElement->none"},
      {10, "OnBeginSign", "count:long,newSignString:text&->none"},
      {11, "OnSign", "count:long,point:long->none"},
      {12, "OnEndSign", "->none"},
      {13, "OnBeginSplit", "fielName:text->none"},
      {14, "OnEndSplit", "->none"},
  };
  // The pairs hold references, so the loop works on the real interface tables and the address
  // check at its end compares with their own entries.
  const std::pair<const InterfaceInfo&, const std::vector<Row>&> interfaces[] = {
      {kPickerInterface, picker},
      {kPickConfigInterface, pickConfig},
      {kPickerEventsInterface, events},
  };
  for (const auto& [interface, rows] : interfaces) {
    SCOPED_TRACE(std::string(interface.name));
    // Fatal, because the loop indexes the members by the number of rows and would read past the
    // end of a shorter table.
    ASSERT_EQ(interface.members.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const MemberInfo& member = interface.members[i];
      EXPECT_EQ(member.dispid, rows[i].dispid) << rows[i].name;
      EXPECT_EQ(member.name, rows[i].name);
      EXPECT_EQ(Signature(member), rows[i].signature) << rows[i].name;
      // The lookup must return this very entry. That also proves the ids unique within an
      // interface: with a duplicate, one lookup result could not equal both entries.
      EXPECT_EQ(FindMember(interface, rows[i].dispid), &member);
    }
  }
}

TEST(IdentityTest, GuidText) {
  // Declaring the value constexpr makes the compiler run Parse, so the test does not even build if
  // Parse stops being usable at compile time. The input mixes upper and lower case, while ToString
  // gives upper case only.
  constexpr Guid kParsed = Guid::Parse("{0123abcd-4567-89ef-0A1b-2C3d4E5f6A7b}");
  EXPECT_EQ(kParsed.ToString(), "{0123ABCD-4567-89EF-0A1B-2C3D4E5F6A7B}");
  // The text form has to read back to the same value, so ToString and FromString must agree on
  // braces and hyphens.
  EXPECT_EQ(Guid::FromString(kParsed.ToString()), kParsed);
  // Each text breaks one rule: it is empty, lacks the braces, is one digit short, has "+" in place
  // of the last hyphen, or contains the letter G, which is not a hexadecimal digit. FromString
  // reports these with an empty optional.
  for (const char* bad :
       {"", "0123ABCD-4567-89EF-0A1B-2C3D4E5F6A7B", "{0123ABCD-4567-89EF-0A1B-2C3D4E5F6A7}",
        "{0123ABCD-4567-89EF-0A1B+2C3D4E5F6A7B}", "{0123ABCG-4567-89EF-0A1B-2C3D4E5F6A7B}"}) {
    EXPECT_FALSE(Guid::FromString(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace korvelin::automation
