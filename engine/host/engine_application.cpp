#include "engine/host/engine_application.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/worker_crew.h"
#include "engine/host/document_state.h"
#include "engine/host/engine_document.h"
#include "host/host_error.h"

namespace korvelin::engine {

namespace {

class EngineDocuments : public host::AcadDocuments {
 public:
  explicit EngineDocuments(std::shared_ptr<EngineApplication> application)
      : application_(std::move(application)) {}

  std::shared_ptr<host::AcadDocument> Open(const std::string& name) override {
    auto state = HostCall("AcadDocuments.Open", [&] {
      if (name.empty()) throw host::HostError("AcadDocuments.Open: the file name is empty");
      // Locked before it is read, so that what is read is what the lock covers; a drawing that
      // another program has open for writing opens read-only.
      dxf::DrawingLock lock = dxf::DrawingLock::TryAcquire(name);
      // The open's parallel steps share one crew of threads.
      const WorkerCrewScope crew;
      return std::make_shared<DocumentState>(drawing::Drawing::Open(name), std::move(lock));
    });
    application_->OpenDocuments().push_back(state);
    std::weak_ptr<EngineApplication> application = application_;
    std::weak_ptr<DocumentState> closing = state;
    return std::make_shared<EngineDocument>(
        state, [application, closing](std::shared_ptr<void> released) {
          auto app = application.lock();
          auto doc = closing.lock();
          if (!app || !doc) return;
          app->Closed(std::move(released));
          auto& open = app->OpenDocuments();
          open.erase(std::remove(open.begin(), open.end(), doc), open.end());
        });
  }

 private:
  std::shared_ptr<EngineApplication> application_;
};

}  // namespace

std::shared_ptr<EngineApplication> EngineApplication::Create() {
  return std::shared_ptr<EngineApplication>(new EngineApplication());
}

std::shared_ptr<host::AcadDocuments> EngineApplication::Documents() {
  return std::make_shared<EngineDocuments>(shared_from_this());
}

void EngineApplication::Closed(std::shared_ptr<void> released) {
  if (!leaveClosedToProcessEnd_) return;
  DocumentState::DropMappedFileInBackground(released);
  closed_.push_back(std::move(released));
}

void EngineApplication::ZoomExtents() {
  if (open_.empty()) throw host::HostError("AcadApplication.ZoomExtents: no drawing is open");
  DocumentState& document = *open_.back();
  HostCall("AcadApplication.ZoomExtents", [&] {
    drawing::Drawing& drawing = document.Live("AcadApplication.ZoomExtents");
    // The model space's window index holds the box of every entity of the model space, added
    // ones included, so its bounds are the extents without a pass over the entities.
    const geometry::Box extents = document.Index(drawing::SpaceKind::kModel).Bounds();
    if (extents.Empty()) return;  // nothing to bring into view
    const double aspect = drawing.ActiveView().aspect > 0.0 ? drawing.ActiveView().aspect : 1.0;
    const double width = extents.maxX - extents.minX;
    const double height = extents.maxY - extents.minY;
    // The view height that shows the whole box at the view's aspect ratio; a drawing that is a
    // single point keeps the height it had.
    double viewHeight = std::max(height, width / aspect);
    if (!(viewHeight > 0.0) || !std::isfinite(viewHeight)) viewHeight = drawing.ActiveView().height;
    drawing.SetActiveView(
        {(extents.minX + extents.maxX) / 2.0, (extents.minY + extents.maxY) / 2.0}, viewHeight);
  });
}

}  // namespace korvelin::engine
