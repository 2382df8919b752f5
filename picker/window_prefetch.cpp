#include "picker/window_prefetch.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "core/parallel_slices.h"
#include "extract/frame_windows.h"
#include "extract/window_text.h"
#include "picker/frame_points.h"
#include "picker/picker.h"
#include "platform/platform.h"

namespace korvelin::picker {
namespace {

// Ends a frame's reading ahead at kWindowsReadAheadPerFrame; not a Failure, so that it passes
// through the reading of the frame's windows, which stops at the configuration's failures only.
struct EnoughReadAhead {};

// One window read ahead: its corners and its text, or nothing when the reading failed.
struct ReadWindow {
  Point point1;
  Point point2;
  std::optional<std::string> text;
};

}  // namespace

// One frame of a batch: its configuration and corner point, the windows read ahead for it, and,
// for the scan's window readings, the next kept window when it is the one asked for.
struct WindowPrefetch::Frame final : WindowTextSource {
  std::optional<std::string> TextIn(const Point& point1, const Point& point2) override {
    if (next >= windows.size()) return std::nullopt;
    ReadWindow& window = windows[next];
    if (!(window.point1 == point1 && window.point2 == point2)) {
      // The scan went another way than the worker: the rest of the frame is read as usual.
      next = windows.size();
      return std::nullopt;
    }
    ++next;
    return std::move(window.text);
  }

  xml::Element frameEle;
  xml::Element templateEle;
  xml::Element titleBarEle;
  Point cornerPoint;
  std::vector<ReadWindow> windows;
  std::size_t next = 0;
};

WindowPrefetch::WindowPrefetch(PickerState& state, std::shared_ptr<host::AcadSelectionSet> frames,
                               std::int32_t count, bool IsPick, bool IsSign, bool IsSplit,
                               bool ownScan)
    : state_(state), frames_(std::move(frames)), count_(count) {
  if (!IsPick || IsSign || IsSplit || !ownScan || count_ < kFramesReadAheadFrom || !frames_ ||
      !state_.pickCfg || !state_.events.OnlyObserversConnected() ||
      platform::Current().HasMessageQueue()) {
    return;
  }
  try {
    reading_ = state_.Doc().ConcurrentWindowReading();
  } catch (...) {
    // The scan meets whatever failed here itself.
    reading_.reset();
  }
  if (!reading_ || !reading_->ConcurrentWithHostReading()) return;
  crew_ = WorkerCrew::Current();
  if (crew_ == nullptr) return;
  readNext_ = [this](std::size_t slot) {
    std::vector<host::WindowMember> members;
    ReadFrame(*reading_, *next_.read[slot], members);
  };
  state_.events.SetBeforeActingSinkConnects([this] { FinishNext(); });
}

WindowPrefetch::~WindowPrefetch() {
  if (crew_ != nullptr) state_.events.SetBeforeActingSinkConnects({});
  FinishNext();
}

WindowTextSource* WindowPrefetch::ForFrame(std::int32_t index) {
  if (!reading_ || index < 0 || index >= count_) return nullptr;
  // A handler may connect a sink of a client while the frames are scanned: from then on every
  // window is read through the host.
  if (!state_.events.OnlyObserversConnected()) {
    Stop();
    return nullptr;
  }
  if (index < current_.begin || index >= current_.end) Advance(index);
  return current_.frames[static_cast<std::size_t>(index - current_.begin)].get();
}

void WindowPrefetch::Advance(std::int32_t index) {
  FinishNext();
  if (!next_.frames.empty() && index >= next_.begin && index < next_.end) {
    current_ = std::move(next_);
  } else {
    current_ = Prepare(index);
    try {
      ReadFrames(*reading_, current_.read);
    } catch (...) {
      // What was kept stands; the scan reads the rest itself.
    }
  }
  next_ = Batch();
  if (crew_ == nullptr || current_.end >= count_) return;
  // The next batch is found here, on the host's thread, and read by the crew while this one
  // is scanned; what the crew cannot take is read when the scan reaches it.
  next_ = Prepare(current_.end);
  if (next_.read.empty()) return;
  nextLaunched_ = crew_->Launch(next_.read.size(), readNext_);
  if (!nextLaunched_) next_ = Batch();
}

void WindowPrefetch::FinishNext() {
  if (!nextLaunched_) return;
  nextLaunched_ = false;
  crew_->Wait();
}

void WindowPrefetch::Stop() {
  FinishNext();
  reading_.reset();
  current_ = Batch();
  next_ = Batch();
}

WindowPrefetch::Batch WindowPrefetch::Prepare(std::int32_t begin) {
  Batch batch;
  batch.begin = begin;
  batch.end = begin + std::min(batchSize_, count_ - begin);
  batchSize_ = std::min(batchSize_ * 2, kFramesReadAheadMost);
  batch.frames.resize(static_cast<std::size_t>(batch.end - batch.begin));

  // On this thread, as the scan finds them: the configured frames, their configuration and
  // their corner points. A frame that fails any of it is left to the scan.
  for (std::int32_t i = batch.begin; i < batch.end; ++i) {
    try {
      const auto entity = frames_->Item(i);
      if (!entity || entity->ObjectName() != kBlockReferenceType) continue;
      const auto blockReference = std::dynamic_pointer_cast<host::AcadBlockReference>(entity);
      if (!blockReference) continue;
      auto frame = std::make_unique<Frame>();
      frame->frameEle =
          state_.configMemo.Frame(*state_.pickCfg, entity->Hyperlinks()->Item(0)->URL());
      if (!frame->frameEle) continue;
      const auto templateName = frame->frameEle.GetAttribute("DetailBarTemplate");
      const auto titleBarName = frame->frameEle.GetAttribute("TitleBar");
      if (!templateName || !titleBarName) continue;
      frame->templateEle = state_.configMemo.DetailBarTemplate(*state_.pickCfg, *templateName);
      frame->titleBarEle = state_.configMemo.TitleBar(*state_.pickCfg, *titleBarName);
      frame->cornerPoint =
          ComputeFramePoints(blockReference->InsertionPoint(), frame->frameEle, frame->titleBarEle)
              .cornerPoint;
      batch.read.push_back(frame.get());
      batch.frames[static_cast<std::size_t>(i - batch.begin)] = std::move(frame);
    } catch (...) {
      // Left to the scan, which meets the failure itself.
    }
  }
  return batch;
}

// On the workers: each slice goes through its frames' title bars and detail bars as their picks
// will (extract/frame_windows.h).
void WindowPrefetch::ReadFrames(const host::WindowReading& reading,
                                const std::vector<Frame*>& read) {
  ParallelSlices(read.size(), true, [&](std::size_t first, std::size_t last) {
    std::vector<host::WindowMember> members;
    for (std::size_t k = first; k < last; ++k) ReadFrame(reading, *read[k], members);
  });
}

// Goes through the frame's windows as its pick will, keeping every window it reads, in order.
// What fails is kept as not read; the scan then reads that window itself and meets the failure
// there. Throws nothing.
void WindowPrefetch::ReadFrame(const host::WindowReading& reading, Frame& frame,
                               std::vector<host::WindowMember>& members) {
  auto readWindow = [&](const Point& point1, const Point& point2) -> std::optional<std::string> {
    if (frame.windows.size() >= kWindowsReadAheadPerFrame) throw EnoughReadAhead();
    std::optional<std::string> text;
    try {
      text = extract::ReadTextInWindow(reading, point1, point2, members);
    } catch (...) {
      text.reset();
    }
    frame.windows.push_back({point1, point2, text});
    return text;
  };
  try {
    extract::ReadFrameWindows(frame.frameEle, frame.titleBarEle, frame.templateEle,
                              frame.cornerPoint, readWindow);
  } catch (...) {
    // The windows kept so far stand (EnoughReadAhead included); the scan reads the rest itself.
  }
}

}  // namespace korvelin::picker
