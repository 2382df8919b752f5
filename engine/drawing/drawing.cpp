#include "engine/drawing/drawing.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <unordered_map>

#include "core/parallel_slices.h"
#include "engine/drawing/entity_decoder.h"
#include "engine/drawing/new_records.h"
#include "engine/drawing/record_decoders.h"
#include "engine/drawing/record_edits.h"
#include "engine/drawing/record_fields.h"
#include "engine/drawing/text_styles.h"
#include "engine/dxf/dxf_error.h"
#include "engine/dxf/group_code.h"

namespace korvelin::engine::drawing {
namespace {

using dxf::DxfError;
using dxf::Record;
using dxf::TagValue;

namespace df = dictionary_fields;

// A dictionary entry's handle: 350 (soft owner) or 360 (hard owner).
bool IsEntryCode(int code) { return code == df::kEntry.code || code == df::kOwnedEntry.code; }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

std::string Key(std::string_view name) {
  std::string k(name);
  for (char& c : k) c = Lower(c);
  return k;
}

}  // namespace

struct Drawing::AddedObject {
  std::uint64_t handle = 0;
  std::vector<NewTag> tags;
};

struct Drawing::State {
  RecordEdits edits;  // changes to the file's own tags
  std::vector<std::pair<std::string, std::vector<NewTag>>> headerEdits;
  // What the session added.
  std::vector<EntityId> addedEntities;
  std::map<EntityId, std::vector<NewTag>> addedTags;
  std::vector<AddedObject> addedObjects;
  std::vector<std::vector<NewTag>> addedClasses;
  std::vector<std::string> addedAppIds;
  std::size_t appIdCountTag = dxf::kNoTag;
  std::int64_t appIdCount = 0;
  std::map<std::uint64_t, std::vector<std::pair<std::string, std::uint64_t>>> fileDictEntries;
  // Lookups.
  std::unordered_map<std::uint64_t, EntityId> entityByHandle;  // added entities
  std::unordered_map<std::uint64_t, std::size_t> objectByHandle;
  std::map<std::string, std::size_t> layerByKey;
  std::map<std::string, std::size_t> blockByKey;
  std::map<std::string, std::size_t> layoutByKey;
  std::map<std::uint64_t, std::string> blockRecordNames;
  std::vector<std::size_t> layoutObjects;  // object index per layout
  std::size_t activeVport = dxf::kNoTag;   // record index in the VPORT table
  std::uint64_t fileHandSeed = 0;
  // The first free handle when the drawing was opened: $HANDSEED is rewritten only once a new
  // handle was issued, so an unchanged save stays byte-identical even with a stale seed.
  std::uint64_t openedNextHandle = 0;
  bool modified = false;
};

Drawing::Drawing(dxf::DxfFile file, std::filesystem::path fullName)
    : file_(std::move(file)), fullName_(std::move(fullName)), state_(std::make_unique<State>()) {}

Drawing::~Drawing() = default;

std::unique_ptr<Drawing> Drawing::Open(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(path, ec);
  if (ec) full = path;
  std::unique_ptr<Drawing> d(new Drawing(dxf::DxfFile::Load(path), full.lexically_normal()));
  d->Load();
  return d;
}

std::unique_ptr<Drawing> Drawing::FromBytes(std::string bytes, std::string name) {
  std::filesystem::path full = name;
  std::unique_ptr<Drawing> d(new Drawing(dxf::DxfFile::FromBytes(std::move(bytes), name), full));
  d->Load();
  return d;
}

void Drawing::Load() {
  structure_ = dxf::Structure::Build(file_);
  textStyles_ = std::make_unique<TextStyles>();
  textStyles_->Read(file_, structure_, fullName_.parent_path());
  State& s = *state_;
  std::uint64_t maxHandle = 0;
  auto seen = [&](const Record& r) { maxHandle = std::max(maxHandle, r.handle); };
  std::vector<TagValue> tags;
  auto viewsOf = [&](const Record& r) {
    tags.clear();
    for (std::size_t i = r.tags.begin; i < r.tags.end; ++i) tags.push_back(file_.Value(i));
    return std::span<const TagValue>(tags);
  };

  // Tables.
  for (const dxf::Table& t : structure_.Tables()) {
    seen(t.head);
    for (const Record& r : t.records) {
      seen(r);
      if (t.name == "LAYER") {
        Layer layer = DecodeLayer(file_, r);
        s.layerByKey.emplace(Key(layer.name), layers_.size());
        layers_.push_back(std::move(layer));
      } else if (t.name == "BLOCK_RECORD") {
        if (std::size_t n = dxf::FindCode(file_, r.tags, block_fields::kName.code);
            n != dxf::kNoTag) {
          s.blockRecordNames[r.handle] = block_fields::kName.At(file_, n);
        }
      } else if (t.name == "VPORT" && s.activeVport == dxf::kNoTag) {
        std::size_t n = dxf::FindCode(file_, r.tags, vport_fields::kName.code);
        if (n != dxf::kNoTag && SameName(vport_fields::kName.At(file_, n), "*Active")) {
          s.activeVport = static_cast<std::size_t>(&r - t.records.data());
          view_ = DecodeView(file_, r);
        }
      } else if (t.name == "APPID") {
        // counted below
      }
    }
    if (t.name == "APPID") {
      std::size_t c = dxf::FindCode(file_, t.head.tags, table_fields::kCount.code);
      if (c != dxf::kNoTag) {
        s.appIdCountTag = c;
        s.appIdCount = table_fields::kCount.At(file_, c);
      }
    }
  }
  auto recordHandleOf = [&](std::string_view name) -> std::uint64_t {
    for (const auto& [handle, recName] : s.blockRecordNames) {
      if (SameName(recName, name)) return handle;
    }
    return 0;
  };

  for (std::size_t k = 0; k < structure_.Objects().size(); ++k) {
    const Record& r = structure_.Objects()[k];
    seen(r);
    if (r.handle != 0) s.objectByHandle.emplace(r.handle, k);
    if (k == 0 && r.type == "DICTIONARY") rootDictionary_ = r.handle;
  }

  // Entities get their ids here and are decoded when asked for. An INSERT's attributes take the
  // ids right after it.
  std::size_t total = structure_.Entities().size();
  for (const dxf::Block& b : structure_.Blocks()) total += b.entities.size();
  sources_.reserve(total);
  slots_.reserve(total);
  auto addEntity = [&](const Record& r) -> EntityId {
    seen(r);
    auto id = static_cast<EntityId>(sources_.size());
    sources_.push_back(&r);
    slots_.push_back(kNoEntity);
    bool insert = r.type == "INSERT";
    for (const Record& f : r.followers) {
      seen(f);
      if (insert && f.type == "ATTRIB") {
        sources_.push_back(&f);
        slots_.push_back(kNoEntity);
      }
    }
    return id;
  };

  for (const dxf::Block& b : structure_.Blocks()) {
    seen(b.begin);
    seen(b.end);
    BlockDef def;
    def.name = b.name;
    Entity head;
    DecodeEntity(file_, viewsOf(b.begin), {}, {}, head);
    def.basePoint = head.insertionPoint;
    if (std::size_t i = dxf::FindCode(file_, {b.begin.tags.begin + 1, b.begin.tags.end},
                                      block_fields::kFlags.code);
        i != dxf::kNoTag) {
      def.flags = static_cast<int>(block_fields::kFlags.At(file_, i));
    }
    def.recordHandle = recordHandleOf(def.name);
    def.entities.reserve(b.entities.size());
    for (const Record& r : b.entities) def.entities.push_back(addEntity(r));
    s.blockByKey.emplace(Key(def.name), blocks_.size());
    blocks_.push_back(std::move(def));
  }

  modelSpace_.blockName = "*Model_Space";
  paperSpace_.blockName = "*Paper_Space";
  modelSpace_.recordHandle = recordHandleOf("*Model_Space");
  paperSpace_.recordHandle = recordHandleOf("*Paper_Space");
  // Which space each entity is in (its 67 flag) needs a look at all its tags: on worker threads
  // for a large drawing.
  const std::span<const Record> entities = structure_.Entities();
  std::vector<std::uint8_t> inPaper(entities.size());
  ParallelSlices(entities.size(), entities.size() >= kConcurrentItemsFrom,
                 [&](std::size_t begin, std::size_t end) {
                   for (std::size_t k = begin; k < end; ++k) {
                     const Record& r = entities[k];
                     std::size_t space = dxf::FindCode(file_, {r.tags.begin + 1, r.xdataBegin},
                                                       entity_fields::kSpace.code);
                     inPaper[k] =
                         space != dxf::kNoTag && entity_fields::kSpace.At(file_, space) == 1;
                   }
                 });
  modelSpace_.entities.reserve(entities.size());
  for (std::size_t k = 0; k < entities.size(); ++k) {
    EntityId id = addEntity(entities[k]);
    (inPaper[k] != 0 ? paperSpace_ : modelSpace_).entities.push_back(id);
  }
  modelSpace_.entities.shrink_to_fit();

  // Handles in files almost always rise in file order; sort only when they do not.
  byHandle_.reserve(sources_.size());
  for (EntityId id = 0; id < sources_.size(); ++id) {
    if (sources_[id]->handle != 0) byHandle_.push_back(id);
  }
  auto handleLess = [this](EntityId a, EntityId b) {
    return sources_[a]->handle < sources_[b]->handle;
  };
  if (!std::is_sorted(byHandle_.begin(), byHandle_.end(), handleLess)) {
    std::stable_sort(byHandle_.begin(), byHandle_.end(), handleLess);
  }

  // Layouts with their plot settings.
  for (std::size_t k = 0; k < structure_.Objects().size(); ++k) {
    const Record& r = structure_.Objects()[k];
    if (r.type != "LAYOUT") continue;
    Layout layout = DecodeLayout(file_, r);
    if (auto it = s.blockRecordNames.find(layout.blockRecordHandle);
        it != s.blockRecordNames.end()) {
      layout.blockName = it->second;
    }
    s.layoutByKey.emplace(Key(layout.name), layouts_.size());
    s.layoutObjects.push_back(k);
    layouts_.push_back(std::move(layout));
  }

  std::int64_t seed = 0;
  if (const auto* v = structure_.FindHeaderVariable("$HANDSEED")) {
    seed = static_cast<std::int64_t>(file_.Handle(v->values.begin));
  }
  s.fileHandSeed = static_cast<std::uint64_t>(seed);
  // 0 marks a drawing whose handles are used up (its largest is the largest there is).
  nextHandle_ = maxHandle == std::numeric_limits<std::uint64_t>::max()
                    ? 0
                    : std::max<std::uint64_t>({s.fileHandSeed, maxHandle + 1, 1});
  s.openedNextHandle = nextHandle_;
}

// ---- Header ----

std::vector<TagValue> Drawing::HeaderValues(std::string_view name) const {
  std::vector<TagValue> out;
  for (const auto& [n, values] : state_->headerEdits) {
    if (n == name) {
      for (const NewTag& t : values) out.push_back(t.View());
      return out;
    }
  }
  if (const auto* v = structure_.FindHeaderVariable(name)) {
    for (std::size_t i = v->values.begin; i < v->values.end; ++i) out.push_back(file_.Value(i));
  }
  return out;
}

double Drawing::HeaderDouble(std::string_view name, double fallback) const {
  auto v = HeaderValues(name);
  return v.empty() ? fallback : file_.Double(v.front());
}

std::int64_t Drawing::HeaderInteger(std::string_view name, std::int64_t fallback) const {
  auto v = HeaderValues(name);
  return v.empty() ? fallback : file_.Integer(v.front());
}

std::string Drawing::HeaderText(std::string_view name, std::string_view fallback) const {
  auto v = HeaderValues(name);
  return v.empty() ? std::string(fallback) : file_.Text(v.front());
}

Vec3 Drawing::HeaderPoint(std::string_view name, Vec3 fallback) const {
  auto values = HeaderValues(name);
  if (values.empty()) return fallback;
  Vec3 p;
  for (const TagValue& v : values) {
    if (v.code == 10)
      p.x = file_.Double(v);
    else if (v.code == 20)
      p.y = file_.Double(v);
    else if (v.code == 30)
      p.z = file_.Double(v);
  }
  return p;
}

Vec3 Drawing::ExtentsMin() const { return HeaderPoint("$EXTMIN", {1e20, 1e20, 1e20}); }
Vec3 Drawing::ExtentsMax() const { return HeaderPoint("$EXTMAX", {-1e20, -1e20, -1e20}); }

void Drawing::SetHeaderVariable(std::string_view name, std::vector<NewTag> values) {
  if (structure_.FindSection("HEADER") == nullptr) {
    throw DxfError("drawing " + file_.Name() + " has no HEADER section to hold " +
                   std::string(name));
  }
  state_->modified = true;
  for (auto& [n, v] : state_->headerEdits) {
    if (n == name) {
      v = std::move(values);
      return;
    }
  }
  state_->headerEdits.emplace_back(std::string(name), std::move(values));
}

// ---- Layers ----

const Layer* Drawing::FindLayer(std::string_view name) const {
  auto it = state_->layerByKey.find(Key(name));
  return it == state_->layerByKey.end() ? nullptr : &layers_[it->second];
}

Layer Drawing::LayerOrDefault(std::string_view name) const {
  if (const Layer* l = FindLayer(name)) return *l;
  Layer l;
  l.name = std::string(name);
  return l;
}

void Drawing::SetLayerLineweight(std::string_view name, int lineweight) {
  auto it = state_->layerByKey.find(Key(name));
  if (it == state_->layerByKey.end()) {
    throw DxfError("drawing " + file_.Name() + " has no layer record \"" + std::string(name) +
                   "\"");
  }
  const dxf::Table* table = structure_.FindTable("LAYER");
  const Record& r = table->records[it->second];
  state_->edits.SetField(file_, {r.tags.begin, r.xdataBegin}, r.xdataBegin - 1,
                         layer_fields::kLineweight.Tag(lineweight));
  layers_[it->second].lineweight = lineweight;
  state_->modified = true;
}

// ---- Blocks, layouts, view ----

const BlockDef* Drawing::FindBlock(std::string_view name) const {
  auto it = state_->blockByKey.find(Key(name));
  return it == state_->blockByKey.end() ? nullptr : &blocks_[it->second];
}

const Layout* Drawing::FindLayout(std::string_view name) const {
  auto it = state_->layoutByKey.find(Key(name));
  return it == state_->layoutByKey.end() ? nullptr : &layouts_[it->second];
}

const Layout* Drawing::ActiveLayout() const {
  if (TileMode()) return FindLayout("Model");
  for (const Layout& l : layouts_) {
    if (SameName(l.blockName, "*Paper_Space")) return &l;
  }
  return nullptr;
}

void Drawing::SetLayoutPlotSettings(std::string_view layoutName, const PlotSettingsChange& change) {
  auto it = state_->layoutByKey.find(Key(layoutName));
  if (it == state_->layoutByKey.end()) {
    throw DxfError("drawing " + file_.Name() + " has no layout \"" + std::string(layoutName) +
                   "\"");
  }
  const Record& r = structure_.Objects()[state_->layoutObjects[it->second]];
  const dxf::TagRange plotFields = PlotSettingsFields(file_, r);
  if (plotFields.begin == dxf::kNoTag) {
    throw DxfError("layout \"" + std::string(layoutName) + "\" has no plot settings (" +
                   file_.Where(r.tags.begin) + ")");
  }
  namespace pf = plot_settings_fields;
  auto set = [&](NewTag tag) {
    state_->edits.SetField(file_, {plotFields.begin + 1, plotFields.end}, plotFields.begin,
                           std::move(tag));
  };
  PlotSettings& p = layouts_[it->second].plot;
  if (change.plotterConfig) {
    set(pf::kPlotterConfig.Tag(*change.plotterConfig));
    p.plotterConfig = *change.plotterConfig;
  }
  if (change.windowLowerLeft) {
    set(pf::kWindowLowerLeftX.Tag(change.windowLowerLeft->x));
    set(pf::kWindowLowerLeftY.Tag(change.windowLowerLeft->y));
    p.windowLowerLeft = *change.windowLowerLeft;
  }
  if (change.windowUpperRight) {
    set(pf::kWindowUpperRightX.Tag(change.windowUpperRight->x));
    set(pf::kWindowUpperRightY.Tag(change.windowUpperRight->y));
    p.windowUpperRight = *change.windowUpperRight;
  }
  if (change.plotType) {
    set(pf::kPlotType.Tag(*change.plotType));
    p.plotType = *change.plotType;
  }
  state_->modified = true;
}

void Drawing::SetActiveView(Vec2 centre, double height, std::optional<double> aspect) {
  const dxf::Table* table = structure_.FindTable("VPORT");
  if (table == nullptr || state_->activeVport == dxf::kNoTag) {
    throw DxfError("drawing " + file_.Name() + " has no *Active viewport");
  }
  const Record& r = table->records[state_->activeVport];
  namespace vf = vport_fields;
  auto set = [&](NewTag tag) {
    state_->edits.SetField(file_, {r.tags.begin + 1, r.xdataBegin}, r.xdataBegin - 1,
                           std::move(tag));
  };
  set(NewTag::Real(vf::kCentre.code, centre.x));
  set(NewTag::Real(vf::kCentre.YCode(), centre.y));
  set(vf::kHeight.Tag(height));
  view_.centre = centre;
  view_.height = height;
  if (aspect) {
    set(vf::kAspect.Tag(*aspect));
    view_.aspect = *aspect;
  }
  state_->modified = true;
}

// ---- Entities ----

std::string Drawing::ImagePath(std::uint64_t handle) const {
  auto it = state_->objectByHandle.find(handle);
  if (it == state_->objectByHandle.end()) {
    // An IMAGEDEF this session added (a picture sign): its file name is its 1 tag.
    for (const AddedObject& obj : state_->addedObjects) {
      if (obj.handle != handle) continue;
      for (const NewTag& tag : obj.tags) {
        if (tag.code == image_def_fields::kPath.code) return tag.text;
      }
    }
    return {};
  }
  const Record& def = structure_.Objects()[it->second];
  std::size_t i =
      dxf::FindCode(file_, {def.tags.begin + 1, def.xdataBegin}, image_def_fields::kPath.code);
  return i == dxf::kNoTag ? std::string() : image_def_fields::kPath.At(file_, i);
}

void Drawing::TagViews(const Record& r, std::vector<TagValue>& out) const {
  out.resize(r.tags.end - r.tags.begin);
  for (std::size_t i = r.tags.begin; i < r.tags.end; ++i) out[i - r.tags.begin] = file_.Value(i);
}

std::vector<std::vector<TagValue>> Drawing::VertexViews(const Record& r) const {
  std::vector<std::vector<TagValue>> followerTags;
  if (r.type != "POLYLINE") return followerTags;
  followerTags.reserve(r.followers.size());
  for (const Record& f : r.followers) TagViews(f, followerTags.emplace_back());
  return followerTags;
}

void Drawing::DecodeFileEntity(EntityId id, Entity& out) const {
  const Record& r = *sources_[id];
  // One buffer of views for every decode; DecodeEntity does not reenter this function.
  TagViews(r, scratchTags_);
  ImagePathLookup imagePath = [this](std::uint64_t handle) { return ImagePath(handle); };
  DecodeEntity(file_, scratchTags_, VertexViews(r), imagePath, out);
  textStyles_->Attach(out.shape);
  out.attributes = AttributeIds(id);
}

std::vector<EntityId> Drawing::AttributeIds(EntityId id) const {
  std::vector<EntityId> ids;
  const Record* r = sources_[id];
  if (r == nullptr || r->type != "INSERT") return ids;
  EntityId next = id + 1;
  for (const Record& f : r->followers) {
    if (f.type == "ATTRIB") ids.push_back(next++);
  }
  return ids;
}

const geometry::Shape& Drawing::ShapeOf(EntityId id, geometry::Shape& scratch) const {
  if (id >= sources_.size()) {
    throw std::out_of_range("entity id " + std::to_string(id) + " of " + file_.Name());
  }
  if (slots_[id] != kNoEntity) return entities_[slots_[id]].shape;
  const Record& r = *sources_[id];
  ImagePathLookup imagePath = [this](std::uint64_t handle) { return ImagePath(handle); };
  scratch = DecodeEntityShape(file_, r.tags, VertexViews(r), imagePath);
  textStyles_->Attach(scratch);
  return scratch;
}

const Entity& Drawing::GetEntity(EntityId id) const {
  if (id >= sources_.size()) {
    throw std::out_of_range("entity id " + std::to_string(id) + " of " + file_.Name());
  }
  if (slots_[id] != kNoEntity) return entities_[slots_[id]];
  Entity& e = entities_.emplace_back();
  try {
    DecodeFileEntity(id, e);
  } catch (...) {
    entities_.pop_back();
    throw;
  }
  slots_[id] = static_cast<EntityId>(entities_.size() - 1);
  return e;
}

std::string Drawing::EntityType(EntityId id) const {
  if (id >= sources_.size() || slots_[id] != kNoEntity) return GetEntity(id).type;
  return file_.Text(sources_[id]->tags.begin);
}

std::string Drawing::EntityLayer(EntityId id) const {
  if (id >= sources_.size() || slots_[id] != kNoEntity) return GetEntity(id).layer;
  const Record& r = *sources_[id];
  std::size_t i =
      dxf::FindCode(file_, {r.tags.begin + 1, r.xdataBegin}, entity_fields::kLayer.code);
  return i == dxf::kNoTag ? std::string("0") : entity_fields::kLayer.At(file_, i);
}

const Entity* Drawing::FindEntity(std::uint64_t handle) const {
  EntityId id = FindEntityId(handle);
  return id == kNoEntity ? nullptr : &GetEntity(id);
}

EntityId Drawing::FindEntityId(std::uint64_t handle) const {
  if (auto it = state_->entityByHandle.find(handle); it != state_->entityByHandle.end()) {
    return it->second;
  }
  auto it =
      std::lower_bound(byHandle_.begin(), byHandle_.end(), handle,
                       [this](EntityId id, std::uint64_t h) { return sources_[id]->handle < h; });
  return it != byHandle_.end() && sources_[*it]->handle == handle ? *it : kNoEntity;
}

// ---- Adding ----

std::uint64_t Drawing::NewHandle() {
  // The largest handle is never issued: $HANDSEED, one past the last handle, must still hold.
  if (nextHandle_ == 0 || nextHandle_ == std::numeric_limits<std::uint64_t>::max()) {
    throw dxf::DxfError("drawing " + file_.Name() +
                        " has no free handle left ($HANDSEED is at the largest handle), so "
                        "nothing can be added to it");
  }
  state_->modified = true;
  return nextHandle_++;
}

EntityId Drawing::AddEntity(SpaceKind space, std::vector<NewTag> tags) {
  if (tags.empty() || tags.front().code != dxf::kStructureCode) {
    throw DxfError("a new entity for " + file_.Name() + " must start with a 0 tag");
  }
  if (structure_.FindSection("ENTITIES") == nullptr) {
    throw DxfError("drawing " + file_.Name() + " has no ENTITIES section");
  }
  auto id = static_cast<EntityId>(sources_.size());
  sources_.push_back(nullptr);
  slots_.push_back(static_cast<EntityId>(entities_.size()));
  entities_.emplace_back();
  state_->addedTags[id] = std::move(tags);
  state_->addedEntities.push_back(id);
  ReplaceAddedEntity(id, state_->addedTags[id]);
  (space == SpaceKind::kPaper ? paperSpace_ : modelSpace_).entities.push_back(id);
  return id;
}

void Drawing::ReplaceAddedEntity(EntityId id, std::vector<NewTag> tags) {
  auto it = state_->addedTags.find(id);
  if (it == state_->addedTags.end()) {
    throw DxfError("entity " + std::to_string(id) + " of " + file_.Name() +
                   " was not added in this session and cannot be replaced");
  }
  if (tags.empty() || tags.front().code != dxf::kStructureCode) {
    throw DxfError("a new entity for " + file_.Name() + " must start with a 0 tag");
  }
  it->second = std::move(tags);
  std::vector<TagValue> views;
  for (const NewTag& t : it->second) views.push_back(t.View());
  Entity& e = entities_[slots_[id]];
  if (e.handle != 0) state_->entityByHandle.erase(e.handle);
  e = Entity{};
  e.added = true;
  // An added IMAGE names its picture through an IMAGEDEF, which may be added too.
  ImagePathLookup imagePath = [this](std::uint64_t handle) { return ImagePath(handle); };
  DecodeEntity(file_, views, {}, imagePath, e);
  textStyles_->Attach(e.shape);
  if (e.handle != 0) state_->entityByHandle[e.handle] = id;
  blockExtentsCache_.clear();
  state_->modified = true;
}

const std::vector<NewTag>& Drawing::AddedEntityTags(EntityId id) const {
  auto it = state_->addedTags.find(id);
  if (it == state_->addedTags.end()) {
    throw DxfError("entity " + std::to_string(id) + " was not added in this session");
  }
  return it->second;
}

void Drawing::AddObject(std::vector<NewTag> tags) {
  if (structure_.FindSection("OBJECTS") == nullptr) {
    throw DxfError("drawing " + file_.Name() + " has no OBJECTS section");
  }
  if (tags.empty() || tags.front().code != dxf::kStructureCode) {
    throw DxfError("a new object for " + file_.Name() + " must start with a 0 tag");
  }
  AddedObject obj;
  for (const NewTag& t : tags) {
    if (t.code == dxf::kHandleCode) {
      obj.handle = file_.Handle(t.View());
      break;
    }
  }
  obj.tags = std::move(tags);
  state_->addedObjects.push_back(std::move(obj));
  state_->modified = true;
}

void Drawing::ReplaceAddedObject(std::uint64_t handle, std::vector<NewTag> tags) {
  for (AddedObject& obj : state_->addedObjects) {
    if (obj.handle != handle) continue;
    obj.tags = std::move(tags);
    state_->modified = true;
    return;
  }
  throw DxfError("no object of handle " + std::to_string(handle) + " was added to " + file_.Name());
}

std::optional<std::uint64_t> Drawing::FindDictionaryEntry(std::uint64_t dictionary,
                                                          std::string_view name) const {
  for (const AddedObject& obj : state_->addedObjects) {
    if (obj.handle != dictionary) continue;
    for (std::size_t i = 0; i + 1 < obj.tags.size(); ++i) {
      if (obj.tags[i].code == df::kEntryName.code && obj.tags[i].text == name &&
          IsEntryCode(obj.tags[i + 1].code)) {
        return file_.Handle(obj.tags[i + 1].View());
      }
    }
    return std::nullopt;
  }
  auto it = state_->objectByHandle.find(dictionary);
  if (it == state_->objectByHandle.end()) return std::nullopt;
  const Record& r = structure_.Objects()[it->second];
  for (std::size_t i = r.tags.begin + 1; i + 1 < r.xdataBegin; ++i) {
    if (file_.Code(i) == df::kEntryName.code && IsEntryCode(file_.Code(i + 1)) &&
        df::kEntryName.At(file_, i) == name) {
      return file_.Handle(i + 1);
    }
  }
  if (auto e = state_->fileDictEntries.find(dictionary); e != state_->fileDictEntries.end()) {
    for (const auto& [n, h] : e->second) {
      if (n == name) return h;
    }
  }
  return std::nullopt;
}

void Drawing::AddDictionaryEntry(std::uint64_t dictionary, std::string_view name,
                                 std::uint64_t entry) {
  std::vector<NewTag> tags = DictionaryEntryTags(name, entry);
  for (AddedObject& obj : state_->addedObjects) {
    if (obj.handle != dictionary) continue;
    obj.tags.insert(obj.tags.end(), tags.begin(), tags.end());
    state_->modified = true;
    return;
  }
  auto it = state_->objectByHandle.find(dictionary);
  if (it == state_->objectByHandle.end()) {
    throw DxfError("drawing " + file_.Name() + " has no dictionary " +
                   dxf::FormatHandle(dictionary));
  }
  const Record& r = structure_.Objects()[it->second];
  state_->edits.InsertAfter(r.xdataBegin - 1, tags);
  state_->fileDictEntries[dictionary].emplace_back(std::string(name), entry);
  state_->modified = true;
}

bool Drawing::HasClass(std::string_view dxfName) const {
  for (const Record& r : structure_.Classes()) {
    std::size_t i = dxf::FindCode(file_, r.tags, class_fields::kDxfName.code);
    if (i != dxf::kNoTag && file_.Raw(i) == dxfName) return true;
  }
  for (const auto& tags : state_->addedClasses) {
    for (const NewTag& t : tags) {
      if (t.code == class_fields::kDxfName.code && t.text == dxfName) return true;
    }
  }
  return false;
}

void Drawing::AddClass(std::vector<NewTag> tags) {
  if (structure_.FindSection("CLASSES") == nullptr) {
    throw DxfError("drawing " + file_.Name() + " has no CLASSES section");
  }
  state_->addedClasses.push_back(std::move(tags));
  state_->modified = true;
}

bool Drawing::HasAppId(std::string_view name) const {
  if (const dxf::Table* t = structure_.FindTable("APPID")) {
    for (const Record& r : t->records) {
      std::size_t i = dxf::FindCode(file_, r.tags, appid_fields::kName.code);
      if (i != dxf::kNoTag && SameName(appid_fields::kName.At(file_, i), name)) return true;
    }
  }
  for (const std::string& n : state_->addedAppIds) {
    if (SameName(n, name)) return true;
  }
  return false;
}

void Drawing::AddAppId(std::string_view name) {
  if (HasAppId(name)) return;
  const dxf::Table* t = structure_.FindTable("APPID");
  if (t == nullptr) throw DxfError("drawing " + file_.Name() + " has no APPID table");
  const int version = file_.VersionNumber();
  const std::uint64_t handle = version > 1009 ? NewHandle() : 0;
  state_->edits.InsertAfter(t->endTab - 1, AppIdTags(name, version, handle, t->head.handle));
  state_->addedAppIds.emplace_back(name);
  if (state_->appIdCountTag != dxf::kNoTag) {
    state_->edits.ReplaceValue(state_->appIdCountTag,
                               table_fields::kCount.Tag(++state_->appIdCount));
  }
  state_->modified = true;
}

bool Drawing::Modified() const { return state_->modified; }

void Drawing::Save(const std::filesystem::path& path) {
  State& s = *state_;
  dxf::PatchSet patches;
  s.edits.AddTo(patches);

  auto headerEdits = s.headerEdits;
  bool seedSet = std::any_of(headerEdits.begin(), headerEdits.end(),
                             [](const auto& e) { return e.first == "$HANDSEED"; });
  if (!seedSet && nextHandle_ > s.openedNextHandle && structure_.FindHeaderVariable("$HANDSEED")) {
    headerEdits.emplace_back("$HANDSEED",
                             std::vector<NewTag>{NewTag::Handle(dxf::kHandleCode, nextHandle_)});
  }
  if (const dxf::Section* header = structure_.FindSection("HEADER")) {
    for (const auto& [name, values] : headerEdits) {
      const dxf::HeaderVariable* var = structure_.FindHeaderVariable(name);
      if (var == nullptr) {
        std::vector<NewTag> tags = {NewTag::String(dxf::kVariableCode, name)};
        tags.insert(tags.end(), values.begin(), values.end());
        patches.InsertAfter(header->end - 1, std::move(tags));
        continue;
      }
      bool sameShape = values.size() == var->values.end - var->values.begin;
      for (std::size_t k = 0; sameShape && k < values.size(); ++k) {
        sameShape = file_.Code(var->values.begin + k) == values[k].code;
      }
      if (sameShape) {
        for (std::size_t k = 0; k < values.size(); ++k) {
          patches.ReplaceValue(var->values.begin + k, values[k]);
        }
      } else {
        patches.ReplaceTags(var->values, values);
      }
    }
  }
  if (!s.addedClasses.empty()) {
    const dxf::Section* classes = structure_.FindSection("CLASSES");
    for (const auto& tags : s.addedClasses) patches.InsertAfter(classes->end - 1, tags);
  }
  if (!s.addedEntities.empty()) {
    const dxf::Section* entities = structure_.FindSection("ENTITIES");
    for (EntityId id : s.addedEntities) patches.InsertAfter(entities->end - 1, s.addedTags[id]);
  }
  if (!s.addedObjects.empty()) {
    const dxf::Section* objects = structure_.FindSection("OBJECTS");
    for (const AddedObject& obj : s.addedObjects) patches.InsertAfter(objects->end - 1, obj.tags);
  }
  // The bytes written come from the loaded file: a save refuses them when another program cut
  // it short or rewrote it while it was open.
  const dxf::SourceCheck check = [this] {
    const std::string what = file_.Changed();
    return what.empty() ? what : file_.Name() + " " + what;
  };
  if (patches.Empty()) {
    // Nothing changed: the file's own bytes, without a copy.
    dxf::SaveAtomically(path, file_.Bytes(), check);
    return;
  }
  // The changed file goes to disk piece by piece, straight from the loaded bytes between the
  // changes: no second copy of a large drawing in memory.
  const dxf::RenderedFile rendered = patches.RenderPieces(file_);
  dxf::SaveAtomically(path, rendered.Pieces(), check);
}

}  // namespace korvelin::engine::drawing
