#include "engine/host/engine_window_reading.h"

#include <string_view>
#include <utility>

#include "engine/host/engine_selection.h"
#include "host/host_error.h"

namespace korvelin::engine {
namespace {

bool IsText(std::string_view objectName) {
  return objectName == "AcDbText" || objectName == "AcDbMText";
}

class EngineWindowReading : public host::WindowReading {
 public:
  // Beside the host's thread only while no entity was added: an added entity has no tags in
  // the file and is read as kept, which the host's thread may be changing.
  explicit EngineWindowReading(std::shared_ptr<DocumentState> document)
      : document_(std::move(document)), besideHost_(document_->AddedEntities().empty()) {}

  bool ConcurrentWithHostReading() const override { return besideHost_; }

  void Members(const Point& point1, const Point& point2,
               std::vector<host::WindowMember>& members) const override {
    members.clear();
    HostCall("AcadSelectionSet.Select", [&] {
      const drawing::Drawing& drawing = document_->Live("AcadSelectionSet.Select");
      // Each call has its own list: the reading runs on several threads at once.
      std::vector<drawing::EntityId> ids;
      WindowEntities(*document_, drawing, drawing::SpaceKind::kModel, point1, point2, ids);
      members.reserve(ids.size());
      for (const drawing::EntityId id : ids) {
        host::WindowMember& member = members.emplace_back();
        member.objectName = drawing.FileEntityObjectName(id);
        if (!IsText(member.objectName)) continue;
        member.text = drawing.FileEntityText(id);
        if (!member.text) {
          throw host::HostError("AcadEntity.TextString: " + member.objectName +
                                " has no text string");
        }
      }
    });
    // A file cut short while it was read reads as zeros from there on: what was read is then
    // not the drawing, and the host's next call says so.
    document_->Live("AcadSelectionSet.Item");
  }

 private:
  std::shared_ptr<DocumentState> document_;
  const bool besideHost_;
};

}  // namespace

std::shared_ptr<const host::WindowReading> MakeWindowReading(
    std::shared_ptr<DocumentState> document) {
  return std::make_shared<EngineWindowReading>(std::move(document));
}

}  // namespace korvelin::engine
