// The class factory and the late-bound dispatch layer: creation by ProgID and class id, member
// calls by dispatch id with converted arguments, by-reference write-back, and dispatched events.
#include "automation/dispatch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "automation/class_factory.h"
#include "automation/com_error.h"
#include "automation/dispatch_event_sink.h"
#include "automation/identity.h"
#include "config/pick_config.h"
#include "core/failure.h"
#include "tests/picker/run_fixture.h"

namespace korvelin::testing {
namespace {

using automation::ComError;
using automation::Variant;
using automation::VariantBool;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The result code of the ComError the call throws, or 0 when it throws none.
automation::HResult CodeOf(const std::function<void()>& call) {
  // Only ComError is caught. Any other exception, such as the SystemError a member may throw,
  // leaves this helper and fails the calling test instead of turning into a code.
  try {
    call();
  } catch (const ComError& e) {
    return e.code();
  }
  // A call that returns normally gives 0, so a test expecting an error code also fails when
  // nothing is thrown.
  return 0;
}

// ProgIDs and class ids are both matched without regard to case: "korvelin.picker" and the
// lower-case class id find the same class as the spellings in the identity table.
TEST(ClassFactoryTest, CreatesByProgIdOrClassId) {
  struct Case {
    const char* id;
    bool picker;
  };
  const Case cases[] = {
      {"Korvelin.Picker", true},
      {"korvelin.picker", true},
      {"{29202980-2da2-4c7b-a445-264fb11fbfe9}", true},
      {"Korvelin.PickConfig", false},
      {"{3A69216D-63E1-4217-92B1-D60BA53EB868}", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const auto object = automation::CreateObject(c.id);
    ASSERT_NE(object, nullptr);
    // Each row checks both casts against one flag, so an object must be of the expected class and
    // must not be of the other.
    EXPECT_EQ(dynamic_cast<picker::Picker*>(object.get()) != nullptr, c.picker);
    EXPECT_EQ(dynamic_cast<config::PickConfig*>(object.get()) != nullptr, !c.picker);
    // Addresses are compared, not contents: DefaultInterface has to return the shared interface
    // table itself rather than a copy.
    EXPECT_EQ(&automation::DefaultInterface(*object),
              c.picker ? &automation::kPickerInterface : &automation::kPickConfigInterface);
  }
  // Near misses have to be refused: a ProgID with one character too many, an empty id, and a
  // well-formed class id that differs from the Picker's only in its last digit (0 instead of 9).
  for (const char* unknown : {"Korvelin.Picker2", "", "{29202980-2DA2-4C7B-A445-264FB11FBFE0}"}) {
    EXPECT_EQ(CodeOf([&] { automation::CreateObject(unknown); }), automation::kClassNotRegistered)
        << unknown;
  }
}

// Automation booleans: true is -1, and any non-zero value counts as true.
TEST(VariantTest, BooleanConversion) {
  struct Case {
    Variant value;
    bool expected;
  };
  // Text converts either as a word, in any of the spellings shown, or as a number, so "-1" is true
  // and "0" is false. An empty variant counts as false, which lets a caller leave a switch blank.
  const Case cases[] = {
      {Variant::FromBool(true), true},
      {Variant(VariantBool{1}), true},
      {Variant(VariantBool{0}), false},
      {Variant(std::int32_t{2}), true},
      {Variant(std::int32_t{0}), false},
      {Variant(0.5), true},
      {Variant("True"), true},
      {Variant("false"), false},
      {Variant("-1"), true},
      {Variant("0"), false},
      {Variant(), false},
  };
  for (const Case& c : cases) {
    // The value is added to the failure message only for the string kind; for the other kinds the
    // kind name has to be enough.
    EXPECT_EQ(c.value.AsBool(), c.expected)
        << Variant::KindName(c.value.kind()) << " "
        << (c.value.kind() == Variant::Kind::kString ? c.value.GetString() : "");
  }
  // FromBool stores -1, not 1. The row with VariantBool{1} above shows that reading is more
  // lenient than writing.
  EXPECT_EQ(Variant::FromBool(true).GetBool().value, -1);
  // A text that is neither a boolean word nor a number, an array, and Nothing all refuse the
  // conversion. Nothing is therefore not the same as the empty variant, which converts to false.
  for (const Variant& bad :
       {Variant("yes"), Variant(std::vector<double>{1}), Variant(automation::Nothing{})}) {
    EXPECT_EQ(CodeOf([&] { (void)bad.AsBool(); }), automation::kTypeMismatch)
        << Variant::KindName(bad.kind());
  }
}

class DispatchTest : public RunFixture {
 protected:
  // The arguments are taken by value, so whatever Invoke writes back stays in this copy. Tests
  // that look at by-reference results keep their own vector and call Invoke directly.
  Variant Call(automation::DispId dispid, std::vector<Variant> args) {
    return automation::Invoke(*picker_, dispid, args);
  }
};

TEST_F(DispatchTest, ExcuteAndTheErrorStateThroughDispatch) {
  EXPECT_EQ(Call(automation::kDispIdHasErr, {}).GetBool().value, 0);
  Drawing().Add(Frame("A3", {0, 0, 0}));
  const std::string config = WriteConfig("pick.xml", kOneFrameConfig);

  // Switches as a scripting client passes them: numbers and text as well as booleans.
  const Variant result =
      Call(automation::kDispIdExcute, {kDrawingPath, config, Variant(std::int32_t{0}),
                                       Variant("False"), Variant::FromBool(false), ""});
  // This has to be a fatal check, because the next line treats the result as a document.
  ASSERT_EQ(result.kind(), Variant::Kind::kDocument);
  // The returned document and the text from GetResult must describe the same run, so the two ways
  // to fetch a result cannot drift apart.
  EXPECT_EQ(result.AsDocument()->Xml(), Call(automation::kDispIdGetResult, {}).GetString());
  EXPECT_EQ(Call(automation::kDispIdHasErr, {}).GetBool().value, 0);

  // With the registration released, the next Excute cannot succeed, and its description has to
  // name AutoCAD.Application. The earlier successful run makes sure that HasErr really changes
  // from 0 to -1.
  registration_.reset();
  const Variant failed =
      Call(automation::kDispIdExcute,
           {kDrawingPath, config, Variant(VariantBool{1}), Variant(), Variant(), ""});
  // A run that fails comes back as Nothing with the error state set, not as an exception. A script
  // has to look at HasErr to learn of it.
  EXPECT_TRUE(failed.IsNothing());
  EXPECT_EQ(Call(automation::kDispIdHasErr, {}).GetBool().value, -1);
  EXPECT_THAT(Call(automation::kDispIdErrDescription, {}).GetString(),
              HasSubstr("AutoCAD.Application"));
}

TEST_F(DispatchTest, CallErrors) {
  // This id falls between Excute (0x60030004) and ScanFrame (0x60030006) and belongs to no member.
  EXPECT_EQ(CodeOf([&] { Call(0x60030005, {}); }), automation::kMemberNotFound);
  // GetResult takes no parameters, so even one empty argument is one too many.
  EXPECT_EQ(CodeOf([&] { Call(automation::kDispIdGetResult, {Variant()}); }),
            automation::kBadParamCount);
  // The argument count is right here, so the error can only come from the types: a text such as
  // "1,2" is not converted to an array of doubles.
  EXPECT_EQ(CodeOf([&] {
              Call(automation::kDispIdSplitFile, {"1,2", "3,4", "f.dwf"});
            }),
            automation::kTypeMismatch);
  // A failure the member throws reaches the caller unchanged.
  EXPECT_THROW(Call(automation::kDispIdGetResult, {}), SystemError);

  // Names are matched without case, but the member's name is spelled Excute, so the usual English
  // spelling is unknown to the lookup. Clients bind to this spelling.
  EXPECT_EQ(automation::GetDispId(*picker_, "excute"), automation::kDispIdExcute);
  EXPECT_EQ(CodeOf([&] { automation::GetDispId(*picker_, "Execute"); }), automation::kUnknownName);
}

TEST_F(DispatchTest, SplitFileWritesItsPointsBack) {
  // The vector is a named variable because Invoke writes the by-reference points back into its
  // elements, where the checks below read them.
  std::vector<Variant> args{std::vector<double>{1, 2, 0}, std::vector<double>{3, 4, 0}, "f.dwf"};
  const Variant split = automation::Invoke(*picker_, automation::kDispIdSplitFile, args);
  // Outside a run the split fails and records it.
  EXPECT_TRUE(split.IsNothing());
  EXPECT_TRUE(picker_->HasErr());
  // After the failed split both points must still be arrays with their old values; the write-back
  // may not clear them or change their kind.
  EXPECT_EQ(args[0].AsDoubleArray(), (std::vector<double>{1, 2, 0}));
  EXPECT_EQ(args[1].AsDoubleArray(), (std::vector<double>{3, 4, 0}));
}

TEST_F(DispatchTest, PickConfigThroughDispatch) {
  const auto object = automation::CreateObject("Korvelin.PickConfig");
  std::vector<Variant> name{"A3"};
  // GetFrame throws until Init has loaded a configuration, so Init has to be the first call on a
  // new object.
  EXPECT_THROW(automation::Invoke(*object, automation::kDispIdGetFrame, name), SystemError);

  std::vector<Variant> path{WriteConfig("pick.xml", kOneFrameConfig)};
  // Init is declared without a result, which shows as an empty variant. Nothing is reserved for a
  // missing object, as in the lookup of "A4" below.
  EXPECT_TRUE(automation::Invoke(*object, automation::kDispIdInit, path).IsEmpty());
  const Variant frame = automation::Invoke(*object, automation::kDispIdGetFrame, name);
  ASSERT_EQ(frame.kind(), Variant::Kind::kElement);
  EXPECT_EQ(frame.AsElement().GetAttribute("Size"), "A3");
  // The name is passed by reference and must come back unchanged, since the caller may use the
  // same variable again.
  EXPECT_EQ(name[0].GetString(), "A3");
  std::vector<Variant> template_{"DT"};
  // The element name is expected in exactly this spelling, which is the one the configuration
  // files use.
  EXPECT_EQ(automation::Invoke(*object, automation::kDispIdGetDetailBarTemplate, template_)
                .AsElement()
                .Name(),
            "DetialBarTemplate");
  // An unknown name is an ordinary answer, not a failure: the lookup returns Nothing and does not
  // throw.
  std::vector<Variant> unknown{"A4"};
  EXPECT_TRUE(automation::Invoke(*object, automation::kDispIdGetTitleBar, unknown).IsNothing());
  // A by-reference text takes only a text.
  std::vector<Variant> number{Variant(std::int32_t{3})};
  EXPECT_EQ(CodeOf([&] { automation::Invoke(*object, automation::kDispIdGetFrame, number); }),
            automation::kTypeMismatch);
}

TEST_F(DispatchTest, EventsReachADispatchSink) {
  std::vector<std::string> received;
  // The handler records each event as its dispatch id followed by its arguments as text, so OnScan
  // with count 1 and point 1 becomes "2 1 1".
  const auto sink = std::make_shared<automation::DispatchEventSink>(
      [&](automation::DispId dispid, std::vector<Variant>& args) {
        std::string line = std::to_string(dispid);
        for (const Variant& arg : args) line += " " + arg.AsString();
        received.push_back(line);
        // The second argument of OnBeginSign is passed by reference. Replacing the element here is
        // how a handler hands a new sign string back to the caller.
        if (dispid == automation::kDispIdOnBeginSign) args[1] = Variant("Key1,1,2,3,4");
      });
  // The sink has to be advised before the run starts, or the scan events would be missed.
  picker_->Advise(sink);
  Drawing().Add(FrameLayerLine());
  ASSERT_TRUE(Run("").has_value());
  EXPECT_THAT(received, ElementsAre("1 1", "2 1 1", "3"));

  std::string signString = "given";
  // The sink is called directly here, without a run. The handler builds its line before it
  // replaces the argument, so the record shows "given" while signString ends up with the new text.
  sink->OnBeginSign(2, signString);
  EXPECT_EQ(received.back(), "10 2 given");
  EXPECT_EQ(signString, "Key1,1,2,3,4");
}

}  // namespace
}  // namespace korvelin::testing
