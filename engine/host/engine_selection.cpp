#include "engine/host/engine_selection.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ascii_case.h"
#include "core/parallel_slices.h"
#include "engine/host/engine_entity.h"
#include "host/host_error.h"

namespace korvelin::engine {

namespace {

// One condition of a selection filter: group 8 (layer) or 0 (DXF type), compared without
// regard to case as the CAD host does for both.
struct Condition {
  std::int16_t code = 0;
  std::string value;
};

std::vector<Condition> ReadFilter(const std::optional<host::SelectionFilter>& filter) {
  std::vector<Condition> conditions;
  if (!filter) return conditions;
  if (filter->types.size() != filter->values.size()) {
    throw host::HostError("AcadSelectionSet.Select: the filter has " +
                          std::to_string(filter->types.size()) + " group codes but " +
                          std::to_string(filter->values.size()) + " values");
  }
  for (std::size_t i = 0; i < filter->types.size(); ++i) {
    const std::int16_t code = filter->types[i];
    if (code != host::kFilterLayer && code != 0) {
      throw host::HostError("AcadSelectionSet.Select: filter group code " + std::to_string(code) +
                            " is not supported (only 0 and 8)");
    }
    conditions.push_back({code, filter->values[i]});
  }
  return conditions;
}

// Reads only the type and layer from the entity's tags, so that selecting by layer over a large
// drawing does not decode and keep every entity; a layer is compared where it lies in the file
// when it can be, `buffer` holding it otherwise.
bool Passes(const drawing::Drawing& drawing, drawing::EntityId id,
            const std::vector<Condition>& conditions, std::string& buffer) {
  for (const Condition& condition : conditions) {
    const bool equal = condition.code == 0
                           ? EqualsNoCase(drawing.EntityType(id), condition.value)
                           : EqualsNoCase(drawing.EntityLayer(id, buffer), condition.value);
    if (!equal) return false;
  }
  return true;
}

// Adds `ids` to the members and leaves `ids` empty; the two vectors trade their room, so that
// a set cleared and selected into again and again allocates nothing once both are large enough.
void AddMembers(SelectionSetData& set, std::vector<drawing::EntityId>& ids) {
  ids.insert(ids.end(), set.members.begin(), set.members.end());
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  std::swap(set.members, ids);
  ids.clear();
  ++set.version;
}

// The entity lists of the model space and of each paper space (the active one and those of the
// other layouts), added entities last: every entity a selection of all may take, in place.
std::vector<std::span<const drawing::EntityId>> AllSpaceEntities(const drawing::Drawing& drawing,
                                                                 const DocumentState& document) {
  std::vector<std::span<const drawing::EntityId>> lists = {drawing.ModelSpace().entities,
                                                           drawing.PaperSpace().entities};
  for (const drawing::Layout& layout : drawing.Layouts()) {
    if (EqualsNoCase(layout.blockName, drawing.ModelSpace().blockName) ||
        EqualsNoCase(layout.blockName, drawing.PaperSpace().blockName) ||
        layout.blockName.empty()) {
      continue;
    }
    if (const drawing::BlockDef* block = drawing.FindBlock(layout.blockName)) {
      lists.emplace_back(block->entities);
    }
  }
  lists.emplace_back(document.AddedEntities());
  return lists;
}

// Calls `each(id)` for the entities at positions [begin, end) of the lists taken one after
// another.
template <typename Each>
void ForEachInRange(const std::vector<std::span<const drawing::EntityId>>& lists, std::size_t begin,
                    std::size_t end, Each&& each) {
  std::size_t listStart = 0;
  for (const std::span<const drawing::EntityId> list : lists) {
    const std::size_t listEnd = listStart + list.size();
    if (begin >= end) return;
    if (begin < listEnd) {
      const std::size_t stop = std::min(end, listEnd);
      for (std::size_t i = begin; i < stop; ++i) each(list[i - listStart]);
      begin = stop;
    }
    listStart = listEnd;
  }
}

// The entities of `space` lying entirely inside the window that pass the conditions, in `ids`
// (replaced) in the index's order; entities on frozen or off layers are left out. Reads only;
// with `fileLayers` the layers are read from the file's tags even of entities decoded and kept
// (Drawing::FileEntityLayer), for a reading off the host's thread.
void FindInWindow(DocumentState& document, const drawing::Drawing& drawing,
                  drawing::SpaceKind space, const Point& p1, const Point& p2,
                  const std::vector<Condition>& conditions, std::vector<drawing::EntityId>& ids,
                  bool fileLayers = false) {
  if (!std::isfinite(p1.x) || !std::isfinite(p1.y) || !std::isfinite(p2.x) ||
      !std::isfinite(p2.y)) {
    throw host::HostError("AcadSelectionSet.Select: a window corner is not a number");
  }
  // A drawing whose layers are all on and thawed hides nothing, and no entity's layer is read.
  const bool anyHidden = drawing.AnyLayerHidden();
  document.Index(space).Within(p1.x, p1.y, p2.x, p2.y, ids);
  // A window without a filter (every window reading) keeps what it found unless layers hide.
  if (conditions.empty() && !anyHidden) return;
  std::size_t kept = 0;
  std::string buffer;
  std::string lowered;
  for (const drawing::EntityId id : ids) {
    if (!Passes(drawing, id, conditions, buffer)) continue;
    if (anyHidden) {
      const std::string_view layer =
          fileLayers ? drawing.FileEntityLayer(id, buffer) : drawing.EntityLayer(id, buffer);
      if (drawing.LayerHidden(layer, lowered)) continue;
    }
    ids[kept++] = id;
  }
  ids.resize(kept);
}

class EngineSelectionSet : public host::AcadSelectionSet {
 public:
  EngineSelectionSet(std::shared_ptr<DocumentState> document,
                     std::shared_ptr<SelectionSetData> data)
      : document_(std::move(document)), data_(std::move(data)) {}

  std::string Name() const override {
    document_->Live("AcadSelectionSet.Name");
    return data_->name;
  }
  int Count() const override {
    document_->Live("AcadSelectionSet.Count");
    return static_cast<int>(data_->members.size());
  }
  // The host entity of a member is made once and handed out again for the same member until
  // the members change: a window reading asks for each member once per test and per read.
  std::shared_ptr<host::AcadEntity> Item(int index) const override {
    document_->Live("AcadSelectionSet.Item");
    const std::vector<drawing::EntityId>& members = data_->members;
    if (index < 0 || static_cast<std::size_t>(index) >= members.size()) {
      throw host::HostError("AcadSelectionSet.Item: position " + std::to_string(index) +
                            " is outside the " + std::to_string(members.size()) + " members of \"" +
                            data_->name + "\"");
    }
    if (itemsVersion_ != data_->version) {
      items_.MembersChanged();
      itemsVersion_ = data_->version;
    }
    const auto position = static_cast<std::size_t>(index);
    return items_.At(document_, position, members.size(), members[position]);
  }
  void Clear() override {
    document_->Live("AcadSelectionSet.Clear");
    data_->members.clear();
    ++data_->version;
  }

  void Select(int mode, const std::optional<Point>& point1, const std::optional<Point>& point2,
              const std::optional<host::SelectionFilter>& filter) override {
    HostCall("AcadSelectionSet.Select", [&] {
      const drawing::Drawing& drawing = document_->Live("AcadSelectionSet.Select");
      const std::vector<Condition> conditions = ReadFilter(filter);
      if (mode == host::kSelectAll) {
        SelectAll(drawing, conditions);
      } else if (mode == host::kSelectWindow) {
        if (!point1 || !point2) {
          throw host::HostError("AcadSelectionSet.Select: a window needs two corner points");
        }
        SelectWindow(drawing, *point1, *point2, conditions);
      } else {
        throw host::HostError("AcadSelectionSet.Select: selection mode " + std::to_string(mode) +
                              " is not supported (only 0, window, and 5, all)");
      }
    });
  }

 private:
  void SelectAll(const drawing::Drawing& drawing, const std::vector<Condition>& conditions) {
    // The entities are read where the drawing keeps them, with no list of them all made first:
    // over a million entities such a list and a mark for each came to 5 MB of fresh memory, 1 to
    // 3 ms of the frame-layer selection of every run.
    const std::vector<std::span<const drawing::EntityId>> lists =
        AllSpaceEntities(drawing, *document_);
    std::size_t count = 0;
    for (const std::span<const drawing::EntityId> list : lists) count += list.size();
    // Reading the type and layer changes nothing in the drawing, so over a large drawing (the
    // frame-layer selection of every run) the entities are filtered on worker threads, each
    // keeping those of its own slice that pass; the first failure in drawing order is the one
    // rethrown. AddMembers sorts the members by id, so the order the slices add theirs in does
    // not matter.
    std::vector<drawing::EntityId> ids;
    std::mutex idsMutex;
    ParallelSlices(count, count >= kConcurrentItemsFrom, [&](std::size_t begin, std::size_t end) {
      std::string buffer;
      std::vector<drawing::EntityId> passing;
      ForEachInRange(lists, begin, end, [&](drawing::EntityId id) {
        if (Passes(drawing, id, conditions, buffer)) passing.push_back(id);
      });
      const std::lock_guard lock(idsMutex);
      ids.insert(ids.end(), passing.begin(), passing.end());
    });
    AddMembers(*data_, ids);
  }

  void SelectWindow(const drawing::Drawing& drawing, const Point& p1, const Point& p2,
                    const std::vector<Condition>& conditions) {
    const drawing::SpaceKind space =
        drawing.TileMode() ? drawing::SpaceKind::kModel : drawing::SpaceKind::kPaper;
    // The entities found are kept in place when they pass, in a vector this set reuses.
    std::vector<drawing::EntityId>& ids = found_;
    FindInWindow(*document_, drawing, space, p1, p2, conditions, ids);
    AddMembers(*data_, ids);
  }

  std::shared_ptr<DocumentState> document_;
  std::shared_ptr<SelectionSetData> data_;
  std::vector<drawing::EntityId> found_;
  // The host entities handed out for the members of `itemsVersion_`.
  mutable MemberEntities items_;
  mutable std::uint64_t itemsVersion_ = 0;
};

// The one host object of a set while anyone holds it; a new one is added to `kept`.
std::shared_ptr<host::AcadSelectionSet> SetObject(
    const std::shared_ptr<DocumentState>& document, const std::shared_ptr<SelectionSetData>& data,
    std::vector<std::shared_ptr<host::AcadSelectionSet>>& kept) {
  if (std::shared_ptr<host::AcadSelectionSet> object = data->object.lock()) return object;
  auto object = std::make_shared<EngineSelectionSet>(document, data);
  data->object = object;
  kept.push_back(object);
  return object;
}

class EngineSelectionSets : public host::AcadSelectionSets {
 public:
  explicit EngineSelectionSets(std::shared_ptr<DocumentState> document)
      : document_(std::move(document)) {}

  int Count() const override {
    document_->Live("AcadSelectionSets.Count");
    return static_cast<int>(document_->SelectionSets().size());
  }
  std::shared_ptr<host::AcadSelectionSet> Item(int index) const override {
    document_->Live("AcadSelectionSets.Item");
    auto& sets = document_->SelectionSets();
    if (index < 0 || static_cast<std::size_t>(index) >= sets.size()) {
      throw host::HostError("AcadSelectionSets.Item: position " + std::to_string(index) +
                            " is outside the " + std::to_string(sets.size()) + " selection sets");
    }
    return SetObject(document_, sets[static_cast<std::size_t>(index)], kept_);
  }
  std::shared_ptr<host::AcadSelectionSet> Item(const std::string& name) const override {
    document_->Live("AcadSelectionSets.Item");
    for (const auto& set : document_->SelectionSets()) {
      if (set->name == name) return SetObject(document_, set, kept_);
    }
    throw host::HostError("AcadSelectionSets.Item: no selection set is named \"" + name + "\"");
  }
  std::shared_ptr<host::AcadSelectionSet> Add(const std::string& name) override {
    document_->Live("AcadSelectionSets.Add");
    auto& sets = document_->SelectionSets();
    for (const auto& set : sets) {
      if (set->name == name) {
        throw host::HostError("AcadSelectionSets.Add: a selection set named \"" + name +
                              "\" exists already");
      }
    }
    if (name.empty()) throw host::HostError("AcadSelectionSets.Add: the name is empty");
    auto data = std::make_shared<SelectionSetData>();
    data->name = name;
    sets.push_back(data);
    return SetObject(document_, data, kept_);
  }

 private:
  std::shared_ptr<DocumentState> document_;
  // The objects of the sets, held while the collection lives, so that a set the caller lets go
  // between two look-ups is the same object, with the members it made, at the next one.
  mutable std::vector<std::shared_ptr<host::AcadSelectionSet>> kept_;
};

}  // namespace

std::shared_ptr<host::AcadSelectionSets> MakeSelectionSets(
    std::shared_ptr<DocumentState> document) {
  return std::make_shared<EngineSelectionSets>(std::move(document));
}

void WindowEntities(DocumentState& document, const drawing::Drawing& drawing,
                    drawing::SpaceKind space, const Point& p1, const Point& p2,
                    std::vector<drawing::EntityId>& ids) {
  FindInWindow(document, drawing, space, p1, p2, {}, ids, true);
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

}  // namespace korvelin::engine
