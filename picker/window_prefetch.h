// Reading the windows of a scan's frames ahead, on worker threads.
//
// A frame's scan reads its title bar and detail bars window by window through the host's selection
// set: some fifty readings a frame, one after another on the host's thread. When the host can
// read windows on other threads (host/window_reading.h) and nothing but the scan can act while
// it runs, the windows of a batch of frames are read first, side by side: for each frame a worker
// goes through the frame's title bar and detail bars as the scan will (extract/frame_windows.h),
// building nothing, and keeps the text of every window it read, in order. The scan itself is
// unchanged; each of its window readings takes the text kept for the frame when its window is
// exactly the next one kept, and reads through the host otherwise, and then for the rest of the
// frame. What the scan produces (the result, the events, the failures recorded) is what it
// produces without this.
//
// Nothing is read ahead unless all of these hold for the run: it picks and neither signs (which
// adds to the drawing) nor splits; the frames are scanned by the component's own ScanFrame, which
// changes nothing in a pick (a class deriving from the picker may act on the drawing in its
// own); every connected sink only observes (PickerEvents::OnlyObserves), so no handler changes
// the drawing between two readings; the platform has no message queue that could run a client's
// call; the drawing hands out a WindowReading; and there are enough frames to be worth it.
//
// While a batch is scanned, the next one is read on the crew's threads (core/worker_crew.h) when
// the reading is safe beside the host's thread (WindowReading::ConcurrentWithHostReading) and a
// crew is current. Before a sink that does not only observe is connected, the batch being read
// is waited for, so that such a sink never receives an event while the drawing is read on other
// threads. Otherwise each batch is read when the scan reaches it, while the scan waits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/worker_crew.h"
#include "host/acad_objects.h"
#include "picker_state/picker_state.h"

namespace korvelin::picker {

// Frame sets of fewer entities than this are scanned without reading ahead: a frame's readings
// take some 50 microseconds, and starting the workers of a small drawing, which opened without
// them, about a millisecond.
inline constexpr std::int32_t kFramesReadAheadFrom = 16;
// Frames read ahead at once: the first batch is small, so that its events come early and a scan
// that fails at its first frames has read little for nothing; each batch after it is twice the
// one before, up to the most, which keeps what is kept small.
inline constexpr std::int32_t kFramesReadAheadFirst = 16;
inline constexpr std::int32_t kFramesReadAheadMost = 256;
// Windows read ahead for one frame at most: a parts list whose block never ends (the scan fails
// it at the cell limit) reads its windows beyond these through the host, as the scan reaches
// them, instead of keeping them all for every frame of a batch.
inline constexpr std::size_t kWindowsReadAheadPerFrame = 1024;

class WindowPrefetch {
 public:
  // For the frame loop over `frames` (`count` entities): reads nothing yet, and nothing at all
  // when the run's switches, sinks, platform or host rule it out. `ownScan` says the frames are
  // scanned by the component's own ScanFrame.
  WindowPrefetch(PickerState& state, std::shared_ptr<host::AcadSelectionSet> frames,
                 std::int32_t count, bool IsPick, bool IsSign, bool IsSplit, bool ownScan);
  ~WindowPrefetch();
  WindowPrefetch(const WindowPrefetch&) = delete;
  WindowPrefetch& operator=(const WindowPrefetch&) = delete;

  // What was read ahead for the frame at `index` of the set, for the state's window texts while
  // the frame is scanned: the batch holding it is read when it has not been. Nothing when the
  // frame's windows were not read ahead (not a configured frame, or nothing is read ahead).
  WindowTextSource* ForFrame(std::int32_t index);

 private:
  struct Frame;
  // The frames from `begin` to `end`, by position in the batch (those read ahead), and the
  // frames to read.
  struct Batch {
    std::int32_t begin = 0;
    std::int32_t end = 0;
    std::vector<std::unique_ptr<Frame>> frames;
    std::vector<Frame*> read;
  };
  // The scan has come to `index`, outside the current batch.
  void Advance(std::int32_t index);
  // The batch from `begin`, its frames' configuration and corners found, nothing read yet.
  Batch Prepare(std::int32_t begin);
  // Waits for the reading of the next batch, when it was launched.
  void FinishNext();
  // Reads nothing more ahead, for the rest of the scan.
  void Stop();
  static void ReadFrames(const host::WindowReading& reading, const std::vector<Frame*>& read);
  static void ReadFrame(const host::WindowReading& reading, Frame& frame,
                        std::vector<host::WindowMember>& members);

  PickerState& state_;
  std::shared_ptr<host::AcadSelectionSet> frames_;
  std::int32_t count_ = 0;
  std::shared_ptr<const host::WindowReading> reading_;
  std::int32_t batchSize_ = kFramesReadAheadFirst;
  Batch current_;
  // The batch after the current one, while it is read beside the scan.
  Batch next_;
  // The crew reading the next batch beside the scan; nullptr when each batch is read as the
  // scan reaches it.
  WorkerCrew* crew_ = nullptr;
  bool nextLaunched_ = false;
  std::function<void(std::size_t)> readNext_;
};

}  // namespace korvelin::picker
