// One open drawing as the host's AcadDocument: closing (saved atomically or discarded), the
// named selection sets, the active space ($TILEMODE, so it is saved), the spaces that receive new
// entities, and the settings objects a split uses.
//
// A drawing that another program had open for writing when this one was opened (see
// dxf::DrawingLock) is open read-only: closing it with saving fails with an error naming it,
// and the drawing stays as that program saves it.
// The document and every object it hands out share one DocumentState; Close ends them all.
// Single-threaded.
#pragma once

#include <functional>
#include <memory>

#include "engine/host/document_state.h"
#include "host/acad_objects.h"

namespace korvelin::engine {

class EngineDocument : public host::AcadDocument {
 public:
  // `onClose` is called once the document has closed (the application forgets it then).
  // `onClose` gets the closed drawing's memory, to free or to keep.
  EngineDocument(std::shared_ptr<DocumentState> state,
                 std::function<void(std::shared_ptr<void>)> onClose);

  // Closing a drawing whose file another program cut short while it was open refuses to save
  // it (the file is left as that program left it); closed without saving, it still closes, and
  // then throws HostError saying that what was read from it was incomplete.
  void Close(std::optional<bool> saveChanges) override;
  std::shared_ptr<host::AcadSelectionSets> SelectionSets() override;
  std::string FullName() const override;
  int ActiveSpace() const override;
  void SetActiveSpace(int space) override;
  std::shared_ptr<host::AcadBlock> ModelSpace() override;
  std::shared_ptr<host::AcadBlock> PaperSpace() override;
  std::shared_ptr<host::AcadLayout> ActiveLayout() override;
  std::shared_ptr<host::AcadPlot> Plot() override;
  std::shared_ptr<host::AcadDatabasePreferences> Preferences() override;
  std::shared_ptr<host::AcadLayers> Layers() override;
  // The engine reads windows on any thread (engine_window_reading.h). Throws HostError when the
  // document is closed.
  std::shared_ptr<const host::WindowReading> ConcurrentWindowReading() override;

 private:
  std::shared_ptr<DocumentState> state_;
  std::function<void(std::shared_ptr<void>)> onClose_;
  // The SelectionSets collection, made on first use and handed out again after.
  std::shared_ptr<host::AcadSelectionSets> selectionSets_;
};

}  // namespace korvelin::engine
