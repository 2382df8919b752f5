// The frame loop: every entity of the frame selection set, in set order, with a "Frame" element
// in the result for each configured frame.
#include <typeinfo>

#include "core/failure.h"
#include "picker/picker.h"
#include "picker/window_prefetch.h"
#include "picker_state/selection_sets.h"

namespace korvelin::picker {
namespace {

// The value of an attribute that names another configuration element; a missing one is a failure.
std::string NamingAttribute(const xml::Element& xmlFrameEle, const char* name) {
  auto value = xmlFrameEle.GetAttribute(name);
  if (!value) {
    const auto frameName = xmlFrameEle.GetAttribute("Name");
    throw SystemError(SystemError::Kind::kInvalidArgument,
                      "the frame configuration \"" + frameName.value_or("") +
                          "\" has no attribute \"" + name + "\"");
  }
  return std::move(*value);
}

// The frame's windows read ahead, for the window readings of its scan only.
class ScopedWindowTexts {
 public:
  ScopedWindowTexts(PickerState& state, WindowTextSource* texts) : state_(state) {
    state_.windowTexts = texts;
  }
  ~ScopedWindowTexts() { state_.windowTexts = nullptr; }
  ScopedWindowTexts(const ScopedWindowTexts&) = delete;
  ScopedWindowTexts& operator=(const ScopedWindowTexts&) = delete;

 private:
  PickerState& state_;
};

}  // namespace

void Picker::ScanFrames(bool IsPick, bool IsSign, bool IsSplit) {
  try {
    const auto frames = GetSelectionSet(state_, kFrameSelectionSet);
    // Taken once: entities the scan adds to the drawing never join the loop.
    const std::int32_t count = frames->Count();
    // A class deriving from the picker may act on the drawing in its ScanFrame.
    const bool ownScan = typeid(*this) == typeid(Picker);
    WindowPrefetch prefetch(state_, frames, count, IsPick, IsSign, IsSplit, ownScan);
    state_.events.OnBeginScan(count);
    for (std::int32_t i = 0; i < count; ++i) {
      const auto entity = frames->Item(i);
      if (entity->ObjectName() == kBlockReferenceType) {
        // A frame whose name cannot be read or is not configured is passed over.
        xml::Element frameEle;
        try {
          const std::string frameName = entity->Hyperlinks()->Item(0)->URL();
          frameEle = state_.configMemo.Frame(*state_.pickCfg, frameName);
        } catch (...) {
          frameEle = xml::Element();
        }
        if (frameEle) {
          const xml::Element templateEle = state_.configMemo.DetailBarTemplate(
              *state_.pickCfg, NamingAttribute(frameEle, "DetailBarTemplate"));
          const xml::Element titleBarEle =
              state_.configMemo.TitleBar(*state_.pickCfg, NamingAttribute(frameEle, "TitleBar"));
          PickerInterface& self = *this;
          ScopedWindowTexts readAhead(state_, prefetch.ForFrame(i));
          const xml::Element frame = self.ScanFrame(entity, frameEle, templateEle, titleBarEle,
                                                    state_.xmlSignEle, IsPick, IsSign, IsSplit);
          // A frame that yielded nothing ends the scan here, with the append's description.
          state_.AppendPassResult(state_.xmlResultEle, frame);
        }
      }
      state_.events.OnScan(count, i + 1);
    }
    state_.events.OnEndScan();
  } catch (...) {
    state_.RecordCurrentFailure();
  }
}

}  // namespace korvelin::picker
