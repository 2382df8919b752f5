// The class factory and the late-bound dispatch layer: creation by ProgID and class id, member
// calls by dispatch id with converted arguments, by-reference write-back, and dispatched events.
#include "picker/dispatch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "config/pick_config.h"
#include "core/failure.h"
#include "picker/class_factory.h"
#include "picker/com_error.h"
#include "picker/identity.h"
#include "tests/picker/run_fixture.h"

namespace korvelin::testing {
namespace {

using picker::ComError;
using picker::Variant;
using picker::VariantBool;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The result code of the ComError the call throws, or 0 when it throws none.
picker::HResult CodeOf(const std::function<void()>& call) {
  // Only a ComError is turned into a code. Any other exception, such as a SystemError thrown by
  // the member itself, passes through and fails the test that did not expect it.
  try {
    call();
  } catch (const ComError& e) {
    return e.code();
  }
  return 0;
}

TEST(ClassFactoryTest, CreatesByProgIdOrClassId) {
  struct Case {
    const char* id;
    bool picker;
  };
  // Both ways of naming a class ignore letter case: the first class id is written in lower case,
  // the second in upper case.
  const Case cases[] = {
      {"Korvelin.Picker", true},
      {"korvelin.picker", true},
      {"{29202980-2da2-4c7b-a445-264fb11fbfe9}", true},
      {"Korvelin.PickConfig", false},
      {"{3A69216D-63E1-4217-92B1-D60BA53EB868}", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const auto object = picker::CreateObject(c.id);
    ASSERT_NE(object, nullptr);
    // The flag is used both ways, so each object must be of the expected class and must not be of
    // the other one.
    EXPECT_EQ(dynamic_cast<picker::Picker*>(object.get()) != nullptr, c.picker);
    EXPECT_EQ(dynamic_cast<config::PickConfig*>(object.get()) != nullptr, !c.picker);
    // Interfaces are compared by address: the factory's object must lead to the one shared
    // description, not to an equal copy.
    EXPECT_EQ(&picker::DefaultInterface(*object),
              c.picker ? &picker::kPickerInterface : &picker::kPickConfigInterface);
  }
  // The last id differs from the Picker's class id only in its final digit, 0 instead of 9, so a
  // match on a prefix would be caught.
  for (const char* unknown : {"Korvelin.Picker2", "", "{29202980-2DA2-4C7B-A445-264FB11FBFE0}"}) {
    EXPECT_EQ(CodeOf([&] { picker::CreateObject(unknown); }), picker::kClassNotRegistered)
        << unknown;
  }
}

// Automation booleans: true is -1, and any non-zero value counts as true.
TEST(VariantTest, BooleanConversion) {
  struct Case {
    Variant value;
    bool expected;
  };
  // 0.5 counts as true although cutting it to a whole number would give 0. A text is read either
  // as the word true or false in any case shown, or as a number, so "0" is false even though it is
  // not an empty text. An empty Variant is false.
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
    EXPECT_EQ(c.value.AsBool(), c.expected)
        << Variant::KindName(c.value.kind()) << " "
        << (c.value.kind() == Variant::Kind::kString ? c.value.GetString() : "");
  }
  EXPECT_EQ(Variant::FromBool(true).GetBool().value, -1);
  // Nothing, the absent object, is a type mismatch, unlike the empty Variant above, which converts
  // to false.
  for (const Variant& bad :
       {Variant("yes"), Variant(std::vector<double>{1}), Variant(picker::Nothing{})}) {
    EXPECT_EQ(CodeOf([&] { (void)bad.AsBool(); }), picker::kTypeMismatch)
        << Variant::KindName(bad.kind());
  }
}

class DispatchTest : public RunFixture {
 protected:
  // The arguments are taken by value, so anything a member writes back is lost when this returns.
  // Tests that look at written-back arguments call Invoke with a vector of their own.
  Variant Call(picker::DispId dispid, std::vector<Variant> args) {
    return picker::Invoke(*picker_, dispid, args);
  }
};

// Runs once with the host registered and once without, reading the error state through dispatch
// after each, since a failed run reports itself there and not by an exception.
TEST_F(DispatchTest, ExcuteAndTheErrorStateThroughDispatch) {
  EXPECT_EQ(Call(picker::kDispIdHasErr, {}).GetBool().value, 0);
  Drawing().Add(Frame("A3", {0, 0, 0}));
  const std::string config = WriteConfig("pick.xml", kOneFrameConfig);

  // Switches as a scripting client passes them: numbers and text as well as booleans.
  const Variant result =
      Call(picker::kDispIdExcute, {kDrawingPath, config, Variant(std::int32_t{0}), Variant("False"),
                                   Variant::FromBool(false), ""});
  // The return value is the result document itself, while GetResult gives the same content as
  // text.
  ASSERT_EQ(result.kind(), Variant::Kind::kDocument);
  EXPECT_EQ(result.AsDocument()->Xml(), Call(picker::kDispIdGetResult, {}).GetString());
  EXPECT_EQ(Call(picker::kDispIdHasErr, {}).GetBool().value, 0);

  // Takes the host application away, so the next run cannot find it. The empty Variants passed
  // there stand for switches left out and count as false.
  registration_.reset();
  const Variant failed = Call(picker::kDispIdExcute, {kDrawingPath, config, Variant(VariantBool{1}),
                                                      Variant(), Variant(), ""});
  // A failed run returns Nothing, which a client can tell apart from a document before it asks for
  // HasErr.
  EXPECT_TRUE(failed.IsNothing());
  EXPECT_EQ(Call(picker::kDispIdHasErr, {}).GetBool().value, -1);
  EXPECT_THAT(Call(picker::kDispIdErrDescription, {}).GetString(),
              HasSubstr("AutoCAD.Application"));
}

// The layer's own errors, found before the member runs, are ComErrors with distinct codes; what
// the member throws keeps its own type.
TEST_F(DispatchTest, CallErrors) {
  EXPECT_EQ(CodeOf([&] { Call(0x60030005, {}); }), picker::kMemberNotFound);
  // GetResult takes no arguments, and even an empty Variant counts as one.
  EXPECT_EQ(CodeOf([&] { Call(picker::kDispIdGetResult, {Variant()}); }), picker::kBadParamCount);
  // The points must be arrays of doubles; a text such as "1,2" is not parsed into one.
  EXPECT_EQ(CodeOf([&] {
              Call(picker::kDispIdSplitFile, {"1,2", "3,4", "f.dwf"});
            }),
            picker::kTypeMismatch);
  // A failure the member throws reaches the caller unchanged.
  EXPECT_THROW(Call(picker::kDispIdGetResult, {}), SystemError);

  // Name lookup ignores case but not spelling: the member is called "Excute", so "excute" finds it
  // and "Execute" is an unknown name.
  EXPECT_EQ(picker::GetDispId(*picker_, "excute"), picker::kDispIdExcute);
  EXPECT_EQ(CodeOf([&] { picker::GetDispId(*picker_, "Execute"); }), picker::kUnknownName);
}

TEST_F(DispatchTest, SplitFileWritesItsPointsBack) {
  // The vector is kept here because the call works on it directly and the points are read from it
  // afterwards.
  std::vector<Variant> args{std::vector<double>{1, 2, 0}, std::vector<double>{3, 4, 0}, "f.dwf"};
  const Variant split = picker::Invoke(*picker_, picker::kDispIdSplitFile, args);
  // Outside a run the split fails and records it.
  EXPECT_TRUE(split.IsNothing());
  EXPECT_TRUE(picker_->HasErr());
  // The points still hold arrays with their old values, so a failed split does not leave the
  // caller's arguments emptied or changed in kind.
  EXPECT_EQ(args[0].AsDoubleArray(), (std::vector<double>{1, 2, 0}));
  EXPECT_EQ(args[1].AsDoubleArray(), (std::vector<double>{3, 4, 0}));
}

TEST_F(DispatchTest, PickConfigThroughDispatch) {
  // Created by name and reached through the general object, so each call below finds its member
  // from the interface of PickConfig and not of Picker.
  const auto object = picker::CreateObject("Korvelin.PickConfig");
  std::vector<Variant> name{"A3"};
  // Init must come first: a lookup before a configuration is loaded throws instead of returning
  // Nothing.
  EXPECT_THROW(picker::Invoke(*object, picker::kDispIdGetFrame, name), SystemError);

  std::vector<Variant> path{WriteConfig("pick.xml", kOneFrameConfig)};
  // Init has no return value, which a client sees as an empty Variant, not as Nothing.
  EXPECT_TRUE(picker::Invoke(*object, picker::kDispIdInit, path).IsEmpty());
  const Variant frame = picker::Invoke(*object, picker::kDispIdGetFrame, name);
  ASSERT_EQ(frame.kind(), Variant::Kind::kElement);
  EXPECT_EQ(frame.AsElement().GetAttribute("Size"), "A3");
  // The name is passed by reference, so this checks that the lookup left the caller's text as it
  // was.
  EXPECT_EQ(name[0].GetString(), "A3");
  std::vector<Variant> template_{"DT"};
  EXPECT_EQ(
      picker::Invoke(*object, picker::kDispIdGetDetailBarTemplate, template_).AsElement().Name(),
      "DetialBarTemplate");
  // With a configuration loaded, a name it does not contain is an ordinary answer and gives
  // Nothing.
  std::vector<Variant> unknown{"A4"};
  EXPECT_TRUE(picker::Invoke(*object, picker::kDispIdGetTitleBar, unknown).IsNothing());
  // A by-reference text takes only a text.
  std::vector<Variant> number{Variant(std::int32_t{3})};
  EXPECT_EQ(CodeOf([&] { picker::Invoke(*object, picker::kDispIdGetFrame, number); }),
            picker::kTypeMismatch);
}

// Each line starts with the event's dispatch id and then lists its arguments, so the order of
// events, their ids and their converted values are compared together.
TEST_F(DispatchTest, EventsReachADispatchSink) {
  std::vector<std::string> received;
  const auto sink = std::make_shared<picker::DispatchEventSink>(
      [&](picker::DispId dispid, std::vector<Variant>& args) {
        std::string line = std::to_string(dispid);
        for (const Variant& arg : args) line += " " + arg.AsString();
        received.push_back(line);
        // The line is stored before the argument is replaced, so the log shows what the sink was
        // handed and not the answer. The new text must travel back from the argument list into the
        // caller's string.
        if (dispid == picker::kDispIdOnBeginSign) args[1] = Variant("Key1,1,2,3,4");
      });
  picker_->Advise(sink);
  Drawing().Add(FrameLayerLine());
  ASSERT_TRUE(Run("").has_value());
  EXPECT_THAT(received, ElementsAre("1 1", "2 1 1", "3"));

  std::string signString = "given";
  // Called directly because the run above raises no signing event. The handler receives "given"
  // and the caller's string holds the replacement once the call returns.
  sink->OnBeginSign(2, signString);
  EXPECT_EQ(received.back(), "10 2 given");
  EXPECT_EQ(signString, "Key1,1,2,3,4");
}

}  // namespace
}  // namespace korvelin::testing
