/*
 * Carries out the document's operations on a DocumentState shared with the blocks, selection sets
 * and settings objects it hands out. Most members check through Live that the drawing is open,
 * then act on it or build an object around the same state. Closing is the one with a strict order:
 * save if asked, mark the state closed, drop the selection sets, hand the memory to the callback,
 * and only then report an incomplete read.
 */
#include "engine/host/engine_document.h"

#include <filesystem>
#include <utility>

#include "engine/host/engine_block.h"
#include "engine/host/engine_selection.h"
#include "engine/host/engine_settings.h"
#include "engine/host/engine_window_reading.h"
#include "host/host_error.h"

namespace korvelin::engine {

EngineDocument::EngineDocument(std::shared_ptr<DocumentState> state,
                               std::function<void(std::shared_ptr<void>)> onClose)
    : state_(std::move(state)), onClose_(std::move(onClose)) {}

// An omitted argument counts as false and discards the changes. An exception from the saving part
// leaves the document open, so the caller can still close it without saving.
void EngineDocument::Close(std::optional<bool> saveChanges) {
  drawing::Drawing& drawing = state_->Live("AcadDocument.Close", false);
  if (saveChanges.value_or(false)) {
    // A failed save throws before anything is released: the file and the document stay as
    // they were, and the document stays open.
    HostCall("AcadDocument.Close", [&] {
      const std::filesystem::path path = drawing.FullName();
      const dxf::DrawingLock& lock = state_->Lock();
      // These checks come before Save because it writes to the very path the drawing was opened
      // from and would overwrite another program's work.
      if (lock.GetState() == dxf::DrawingLock::State::kInUse) {
        throw host::HostError(
            "cannot save drawing " + path.string() +
            ": another program has it open for writing, so this run opened it "
            "read-only; it is left as it was and this run's changes are not saved");
      }
      // Applies only while the lock is held: the path may by now lead to a different file than the
      // locked one.
      if (lock.Held() && !lock.StillNames(path)) {
        throw host::HostError("cannot save drawing " + path.string() +
                              ": another program replaced it after this run opened it; it is "
                              "left as it was and this run's changes are not saved");
      }
      // Changed returns a phrase that completes "it ...", or an empty string when there is nothing
      // to report.
      if (const std::string what = drawing.File().Changed(); !what.empty()) {
        throw host::HostError("cannot save drawing " + path.string() + ": it " + what +
                              "; it is left as it was and this run's changes are not saved");
      }
      drawing.Save(path);
    });
  }
  // Closed all the same; the caller learns that what it read of the drawing was incomplete.
  std::string cutShort;
  if (drawing.File().CutShort()) {
    try {
      // The exception is caught and its text copied now, while the drawing is still there, so that
      // closing can go on and the error be thrown at the end.
      drawing.File().RequireWhole();
    } catch (const dxf::DxfError& error) {
      cutShort = error.what();
    }
  }
  // The state is closed before the callback runs, so the application never sees it half open.
  // Unless the callback keeps the memory, it is freed when the last pointer to it goes.
  std::shared_ptr<void> released = state_->MarkClosed();
  selectionSets_.reset();
  if (onClose_) onClose_(std::move(released));
  // Thrown last, so the document is already closed and forgotten when the caller sees the error.
  if (!cutShort.empty()) throw host::HostError("AcadDocument.Close: " + cutShort);
}

std::shared_ptr<host::AcadSelectionSets> EngineDocument::SelectionSets() {
  state_->Live("AcadDocument.SelectionSets");
  // One collection is kept so that sets added through it are found again on the next call; the
  // check above runs even when it already exists.
  if (!selectionSets_) selectionSets_ = MakeSelectionSets(state_);
  return selectionSets_;
}

std::string EngineDocument::FullName() const {
  return state_->Live("AcadDocument.FullName", false).FullName().string();
}

int EngineDocument::ActiveSpace() const {
  return HostCall("AcadDocument.ActiveSpace", [&] {
    return state_->Live("AcadDocument.ActiveSpace").TileMode() ? host::kModelSpace
                                                               : host::kPaperSpace;
  });
}

void EngineDocument::SetActiveSpace(int space) {
  HostCall("AcadDocument.ActiveSpace", [&] {
    drawing::Drawing& drawing = state_->Live("AcadDocument.ActiveSpace");
    if (space != host::kModelSpace && space != host::kPaperSpace) {
      throw host::HostError("AcadDocument.ActiveSpace: " + std::to_string(space) +
                            " is neither 0 (paper space) nor 1 (model space)");
    }
    // A drawing with fewer than two layouts is taken to have model space only.
    if (space == host::kPaperSpace && drawing.Layouts().size() < 2) {
      throw host::HostError("AcadDocument.ActiveSpace: " + drawing.FullName().string() +
                            " has no paper space layout");
    }
    // The host's constants are the $TILEMODE values themselves, 1 for model space and 0 for paper
    // space, so `space` is written unchanged. The range check above keeps other numbers out of the
    // header.
    drawing.SetHeaderVariable("$TILEMODE", {dxf::NewTag::Integer(70, space)});
  });
}

// Each call makes a new block object, but all of them add to the same state.
std::shared_ptr<host::AcadBlock> EngineDocument::ModelSpace() {
  state_->Live("AcadDocument.ModelSpace");
  return MakeSpaceBlock(state_, drawing::SpaceKind::kModel);
}

std::shared_ptr<host::AcadBlock> EngineDocument::PaperSpace() {
  state_->Live("AcadDocument.PaperSpace");
  return MakeSpaceBlock(state_, drawing::SpaceKind::kPaper);
}

std::shared_ptr<host::AcadLayout> EngineDocument::ActiveLayout() {
  return MakeActiveLayout(state_);
}

std::shared_ptr<host::AcadPlot> EngineDocument::Plot() { return MakePlot(state_); }

std::shared_ptr<host::AcadDatabasePreferences> EngineDocument::Preferences() {
  return MakePreferences(state_);
}

std::shared_ptr<host::AcadLayers> EngineDocument::Layers() { return MakeLayers(state_); }

// The check here makes a closed document fail at once, before a reader is made. The reader gets
// the shared state and does not depend on this object staying alive.
std::shared_ptr<const host::WindowReading> EngineDocument::ConcurrentWindowReading() {
  state_->Live("AcadDocument.ConcurrentWindowReading");
  return MakeWindowReading(state_);
}

}  // namespace korvelin::engine
