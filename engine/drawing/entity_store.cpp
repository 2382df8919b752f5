/*
 * Gives ids to entity records at load, then turns a record into an Entity when Get is first asked
 * for it and answers later calls from the kept copy. sources_ and slots_ grow together, one
 * element per id; Type, Layer, ObjectName, Text and ShapeOf use the kept Entity when the slot is
 * filled and the file's tags otherwise. FindId binary searches what IndexHandles sorted, so
 * IndexHandles has to run after the last record is loaded. Added entities have no record, get a
 * slot at once and are found through a handle map of their own.
 */
#include "engine/drawing/entity_store.h"

#include <algorithm>
#include <stdexcept>

#include "core/parallel_slices.h"
#include "engine/drawing/entity_decoder.h"
#include "engine/drawing/record_fields.h"
#include "engine/dxf/dxf_error.h"
#include "engine/dxf/group_code.h"

namespace korvelin::engine::drawing {

using dxf::DxfError;
using dxf::NewTag;
using dxf::Record;
using dxf::TagValue;

namespace {

// The text string of a kept entity; nothing for an entity that has none.
std::optional<std::string> KeptText(const Entity& entity) {
  return entity.hasText ? std::optional<std::string>(entity.text) : std::nullopt;
}

}  // namespace

// ---- Loading ----

void EntityStore::Reserve(std::size_t records) {
  // Capacity only: ids come from the size of sources_, so a low count costs a reallocation and
  // nothing else.
  sources_.reserve(records);
  slots_.reserve(records);
}

EntityId EntityStore::AddFileRecord(const Record& r, std::uint64_t& maxHandle) {
  maxHandle = std::max(maxHandle, r.handle);
  auto id = static_cast<EntityId>(sources_.size());
  // The address is kept, not a copy, so the caller's records must stay in place while the store
  // reads them.
  sources_.push_back(&r);
  slots_.push_back(kNoEntity);
  bool insert = r.type == "INSERT";
  for (const Record& f : r.followers) {
    // Followers that get no id, such as a POLYLINE's vertices, still count towards the highest
    // handle.
    maxHandle = std::max(maxHandle, f.handle);
    // An INSERT with id 10 and two ATTRIBs takes ids 10, 11 and 12. AttributeIds works out 11 and
    // 12 again with this same test, so the two must change together.
    if (insert && f.type == "ATTRIB") {
      sources_.push_back(&f);
      slots_.push_back(kNoEntity);
    }
  }
  return id;
}

void EntityStore::LoadSpaces(std::span<const Record> entities, std::uint64_t modelRecord,
                             std::uint64_t paperRecord, std::uint64_t& maxHandle) {
  modelSpace_.blockName = "*Model_Space";
  paperSpace_.blockName = "*Paper_Space";
  modelSpace_.recordHandle = modelRecord;
  paperSpace_.recordHandle = paperRecord;
  // Which space each entity is in (its 67 flag) needs a look at all its tags: on worker threads
  // for a large drawing.
  std::vector<std::uint8_t> inPaper(entities.size());
  ParallelSlices(entities.size(), entities.size() >= kConcurrentItemsFrom,
                 [&](std::size_t begin, std::size_t end) {
                   for (std::size_t k = begin; k < end; ++k) {
                     const Record& r = entities[k];
                     // The search stops where XDATA begins, so a 67 in there does not count. An
                     // entity without the flag goes to model space.
                     std::size_t space = dxf::FindCode(file_, {r.tags.begin + 1, r.xdataBegin},
                                                       entity_fields::kSpace.code);
                     // Slices write separate bytes; with std::vector<bool>, neighbouring flags
                     // would share storage and these writes would race.
                     inPaper[k] =
                         space != dxf::kNoTag && entity_fields::kSpace.At(file_, space) == 1;
                   }
                 });
  modelSpace_.entities.reserve(entities.size());
  // Ids are given out in this serial pass because AddFileRecord appends to shared vectors and file
  // order must hold.
  for (std::size_t k = 0; k < entities.size(); ++k) {
    EntityId id = AddFileRecord(entities[k], maxHandle);
    (inPaper[k] != 0 ? paperSpace_ : modelSpace_).entities.push_back(id);
  }
  modelSpace_.entities.shrink_to_fit();
}

void EntityStore::IndexHandles() {
  // Handles in files almost always rise in file order; sort only when they do not.
  byHandle_.reserve(sources_.size());
  for (EntityId id = 0; id < sources_.size(); ++id) {
    // Handle 0 means no handle; leaving it out makes FindId(0) return kNoEntity.
    if (sources_[id]->handle != 0) byHandle_.push_back(id);
  }
  auto handleLess = [this](EntityId a, EntityId b) {
    return sources_[a]->handle < sources_[b]->handle;
  };
  if (!std::is_sorted(byHandle_.begin(), byHandle_.end(), handleLess)) {
    // Records that share a handle stay in file order, so FindId's lower_bound lands on the first
    // of them.
    std::stable_sort(byHandle_.begin(), byHandle_.end(), handleLess);
  }
}

// ---- Reading ----

void EntityStore::TagViews(const Record& r, std::vector<TagValue>& out) const {
  out.resize(r.tags.end - r.tags.begin);
  for (std::size_t i = r.tags.begin; i < r.tags.end; ++i) out[i - r.tags.begin] = file_.Value(i);
}

std::vector<std::vector<TagValue>> EntityStore::VertexViews(const Record& r) const {
  std::vector<std::vector<TagValue>> followerTags;
  if (r.type != "POLYLINE") return followerTags;
  followerTags.reserve(r.followers.size());
  for (const Record& f : r.followers) TagViews(f, followerTags.emplace_back());
  return followerTags;
}

std::vector<EntityId> EntityStore::AttributeIds(EntityId id) const {
  std::vector<EntityId> ids;
  const Record* r = sources_[id];
  if (r == nullptr || r->type != "INSERT") return ids;
  EntityId next = id + 1;
  for (const Record& f : r->followers) {
    if (f.type == "ATTRIB") ids.push_back(next++);
  }
  return ids;
}

// An added entity has no record to look at, but its slot is filled, so it takes the Get branch.
// The id is not checked against Count() here.
bool EntityStore::IsDimension(EntityId id) const {
  return slots_[id] != kNoEntity ? Get(id).type == "DIMENSION" : sources_[id]->type == "DIMENSION";
}

// The result refers either to the kept entity or to scratch itself, so it must not be used once
// the caller reuses scratch. A shape decoded here is not kept, and asking again decodes again.
const geometry::Shape& EntityStore::ShapeOf(EntityId id, geometry::Shape& scratch) const {
  if (id >= sources_.size()) {
    throw std::out_of_range("entity id " + std::to_string(id) + " of " + file_.Name());
  }
  if (slots_[id] != kNoEntity) return entities_[slots_[id]].shape;
  const Record& r = *sources_[id];
  scratch = DecodeEntityShape(file_, r.tags, VertexViews(r), imagePath_);
  styles_.Attach(scratch);
  return scratch;
}

const Entity& EntityStore::Get(EntityId id) const {
  if (id >= sources_.size()) {
    throw std::out_of_range("entity id " + std::to_string(id) + " of " + file_.Name());
  }
  if (slots_[id] != kNoEntity) return entities_[slots_[id]];
  Entity& e = entities_.emplace_back();
  try {
    const Record& r = *sources_[id];
    // One buffer of views for every decode; DecodeEntity does not reenter this function.
    TagViews(r, scratchTags_);
    DecodeEntity(file_, scratchTags_, VertexViews(r), imagePath_, e);
    styles_.Attach(e.shape);
    e.attributes = AttributeIds(id);
  } catch (...) {
    // Drops the half-filled entity, so the next one kept takes its position and a later Get of
    // this id can try again.
    entities_.pop_back();
    throw;
  }
  // Filled last, so an id counts as kept only once its entity is whole. With three entities kept
  // before, the new one is at position 3.
  slots_[id] = static_cast<EntityId>(entities_.size() - 1);
  return e;
}

std::string EntityStore::Type(EntityId id) const {
  // An id past the end also goes to Get, which throws std::out_of_range for it.
  if (id >= sources_.size() || slots_[id] != kNoEntity) return Get(id).type;
  return file_.Text(sources_[id]->tags.begin);
}

std::string EntityStore::Layer(EntityId id) const {
  std::string buffer;
  // The view may point into buffer, so it is copied before buffer goes out of scope.
  return std::string(Layer(id, buffer));
}

std::string_view EntityStore::Layer(EntityId id, std::string& buffer) const {
  if (id >= sources_.size() || slots_[id] != kNoEntity) return Get(id).layer;
  return FileLayer(id, buffer);
}

std::string EntityStore::ObjectName(EntityId id) const {
  if (id >= sources_.size() || slots_[id] != kNoEntity) return Get(id).objectName;
  return FileObjectName(id);
}

std::optional<std::string> EntityStore::Text(EntityId id) const {
  if (id >= sources_.size() || slots_[id] != kNoEntity) return KeptText(Get(id));
  return FileText(id);
}

std::string_view EntityStore::FileLayer(EntityId id, std::string& buffer) const {
  // Tests sources_ and not slots_, since Get writes slots_ when it keeps an entity.
  if (id >= sources_.size() || sources_[id] == nullptr) return Get(id).layer;
  const Record& r = *sources_[id];
  std::size_t i =
      dxf::FindCode(file_, {r.tags.begin + 1, r.xdataBegin}, entity_fields::kLayer.code);
  // The same default layer as in DecodeEntity, so kept and unkept reads agree.
  return i == dxf::kNoTag ? std::string_view("0") : file_.TextView(i, buffer);
}

std::string EntityStore::FileObjectName(EntityId id) const {
  if (id >= sources_.size() || sources_[id] == nullptr) return Get(id).objectName;
  return DecodeEntityObjectName(file_, sources_[id]->tags);
}

std::optional<std::string> EntityStore::FileText(EntityId id) const {
  if (id >= sources_.size() || sources_[id] == nullptr) return KeptText(Get(id));
  return DecodeEntityText(file_, sources_[id]->tags);
}

EntityId EntityStore::FindId(std::uint64_t handle) const {
  // Looked up first, so an added entity hides a file entity with the same handle.
  if (auto it = addedByHandle_.find(handle); it != addedByHandle_.end()) return it->second;
  auto it =
      std::lower_bound(byHandle_.begin(), byHandle_.end(), handle,
                       [this](EntityId id, std::uint64_t h) { return sources_[id]->handle < h; });
  // lower_bound gives the first handle not below the one sought: among 10, 20 and 30, a search for
  // 25 stops at 30, and the comparison turns that into kNoEntity.
  return it != byHandle_.end() && sources_[*it]->handle == handle ? *it : kNoEntity;
}

// ---- Adding ----

EntityId EntityStore::Add(SpaceKind space, std::vector<NewTag> tags) {
  auto id = static_cast<EntityId>(sources_.size());
  sources_.push_back(nullptr);
  slots_.push_back(static_cast<EntityId>(entities_.size()));
  entities_.emplace_back();
  addedTags_[id] = std::move(tags);
  added_.push_back(id);
  // ReplaceAdded finds the entity through addedTags_ and slots_, so both are filled before this
  // call. It takes the tags by value, so it works on a copy and not on the map entry it
  // overwrites.
  ReplaceAdded(id, addedTags_[id]);
  (space == SpaceKind::kPaper ? paperSpace_ : modelSpace_).entities.push_back(id);
  return id;
}

void EntityStore::ReplaceAdded(EntityId id, std::vector<NewTag> tags) {
  auto it = addedTags_.find(id);
  if (it == addedTags_.end()) {
    throw DxfError("entity " + std::to_string(id) + " of " + file_.Name() +
                   " was not added in this session and cannot be replaced");
  }
  if (tags.empty() || tags.front().code != dxf::kStructureCode) {
    throw DxfError("a new entity for " + file_.Name() + " must start with a 0 tag");
  }
  it->second = std::move(tags);
  std::vector<TagValue> views;
  // Views are taken from the stored tags, since the parameter has been moved from.
  for (const NewTag& t : it->second) views.push_back(t.View());
  // The entity is rewritten in the slot it has, so references from an earlier Get show the new
  // contents.
  Entity& e = entities_[slots_[id]];
  // Must precede the reset, while the old handle is still known; otherwise FindId would go on
  // finding this id under it.
  if (e.handle != 0) addedByHandle_.erase(e.handle);
  // DecodeEntity takes a handle only while the entity's is 0, so without this reset a replaced
  // entity would keep its old one.
  e = Entity{};
  e.added = true;
  // An added IMAGE names its picture through an IMAGEDEF, which may be added too.
  DecodeEntity(file_, views, {}, imagePath_, e);
  styles_.Attach(e.shape);
  if (e.handle != 0) addedByHandle_[e.handle] = id;
}

const std::vector<NewTag>& EntityStore::AddedTags(EntityId id) const {
  auto it = addedTags_.find(id);
  if (it == addedTags_.end()) {
    throw DxfError("entity " + std::to_string(id) + " was not added in this session");
  }
  return it->second;
}

void EntityStore::AddTo(dxf::PatchSet& patches, std::size_t end) const {
  // Tags are looked up at this point, so entities replaced since they were added go out with their
  // latest tags.
  for (EntityId id : added_) patches.InsertAfter(end, addedTags_.at(id));
}

}  // namespace korvelin::engine::drawing
