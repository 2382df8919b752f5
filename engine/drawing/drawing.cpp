/*
 * Opens a drawing, passes reads and edits on to the part that holds the data, and writes the
 * result back out. Opening groups the tags, loads the parts in a fixed order and works out the
 * first free handle. Edits either go into the shared edits_ or stay with the part as added tags,
 * and they set modified_. Save collects both kinds into one patch set and applies it to the loaded
 * bytes, which stay as they were read.
 */
#include "engine/drawing/drawing.h"

#include <algorithm>
#include <limits>

#include "engine/dxf/dxf_error.h"
#include "engine/dxf/group_code.h"

namespace korvelin::engine::drawing {

using dxf::DxfError;
using dxf::TagValue;

// structure_ is still empty while the parts are built, so its contents may be read only from Load
// on. The image path callback captures this, so the Drawing has to stay at one address, which the
// unique_ptr from Open and FromBytes provides.
Drawing::Drawing(dxf::DxfFile file, std::filesystem::path fullName)
    : file_(std::move(file)),
      fullName_(std::move(fullName)),
      header_(file_, structure_),
      tables_(file_, structure_),
      objects_(file_, structure_),
      entities_(
          file_, [this](std::uint64_t handle) { return objects_.ImagePath(handle); },
          tables_.Styles()),
      blocks_(file_, structure_),
      layouts_(file_, structure_) {}

Drawing::~Drawing() = default;

std::unique_ptr<Drawing> Drawing::Open(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(path, ec);
  // Without an absolute path the drawing still opens, under the path as given.
  if (ec) full = path;
  std::unique_ptr<Drawing> d(new Drawing(dxf::DxfFile::Load(path), full.lexically_normal()));
  d->Load();
  return d;
}

// The name is not made absolute: for "x.dxf" the parent path that Load gives the tables is empty.
std::unique_ptr<Drawing> Drawing::FromBytes(std::string bytes, std::string name) {
  std::filesystem::path full = name;
  std::unique_ptr<Drawing> d(new Drawing(dxf::DxfFile::FromBytes(std::move(bytes), name), full));
  d->Load();
  return d;
}

void Drawing::Load() {
  // Assigned into the existing member, so the references the parts took in the constructor now see
  // the filled structure.
  structure_ = dxf::Structure::Build(file_);
  // The tables come first because the blocks and both spaces ask them for block record handles
  // below. Each step also feeds maxHandle, from which the first free handle follows.
  std::uint64_t maxHandle = tables_.Load(fullName_.parent_path());
  maxHandle = std::max(maxHandle, objects_.Load());
  // Entities get their ids here and are decoded when asked for: the blocks' first, then those
  // of ENTITIES. An INSERT's attributes take the ids right after it.
  std::size_t total = structure_.Entities().size();
  for (const dxf::Block& b : structure_.Blocks()) total += b.entities.size();
  entities_.Reserve(total);
  maxHandle = std::max(maxHandle, blocks_.Load(tables_, entities_));
  entities_.LoadSpaces(structure_.Entities(), tables_.BlockRecordHandle("*Model_Space"),
                       tables_.BlockRecordHandle("*Paper_Space"), maxHandle);
  // Runs after the blocks and both spaces are loaded, so that entities from either can be found by
  // handle.
  entities_.IndexHandles();
  layouts_.Load(tables_);

  // 0 marks a drawing whose handles are used up (its largest is the largest there is).
  nextHandle_ = maxHandle == std::numeric_limits<std::uint64_t>::max()
                    ? 0
                    : std::max<std::uint64_t>({header_.FileHandSeed(), maxHandle + 1, 1});
  // With a largest handle of 0x2F and a seed of 0x20, nextHandle_ is 0x30; a seed of 0x50 would
  // win instead. Save compares with this copy to tell whether a handle was issued.
  openedNextHandle_ = nextHandle_;
}

// ---- Header ----

std::vector<TagValue> Drawing::HeaderValues(std::string_view name) const {
  return header_.Values(name);
}

double Drawing::HeaderDouble(std::string_view name, double fallback) const {
  return header_.Double(name, fallback);
}

std::int64_t Drawing::HeaderInteger(std::string_view name, std::int64_t fallback) const {
  return header_.Integer(name, fallback);
}

std::string Drawing::HeaderText(std::string_view name, std::string_view fallback) const {
  return header_.Text(name, fallback);
}

Vec3 Drawing::HeaderPoint(std::string_view name, Vec3 fallback) const {
  return header_.Point(name, fallback);
}

// When the variables are absent, the two fallbacks form an inverted box, its minimum above its
// maximum, as in an empty drawing.
Vec3 Drawing::ExtentsMin() const { return HeaderPoint("$EXTMIN", {1e20, 1e20, 1e20}); }
Vec3 Drawing::ExtentsMax() const { return HeaderPoint("$EXTMAX", {-1e20, -1e20, -1e20}); }

bool Drawing::TileMode() const {
  if (!tileMode_) tileMode_ = HeaderInteger("$TILEMODE", 1) != 0;
  return *tileMode_;
}

void Drawing::SetHeaderVariable(std::string_view name, std::vector<NewTag> values) {
  // Dropped whichever variable is set, and before the edit, so the next TileMode reads the header
  // again even if Set throws. modified_ is set last, so a refused edit does not mark the drawing
  // as changed.
  tileMode_.reset();
  header_.Set(name, std::move(values));
  modified_ = true;
}

// ---- Tables ----

const Layer* Drawing::FindLayer(std::string_view name) const { return tables_.FindLayer(name); }

Layer Drawing::LayerOrDefault(std::string_view name) const {
  if (const Layer* l = FindLayer(name)) return *l;
  Layer l;
  l.name = std::string(name);
  return l;
}

void Drawing::SetLayerLineweight(std::string_view name, int lineweight) {
  tables_.SetLayerLineweight(edits_, name, lineweight);
  modified_ = true;
}

void Drawing::SetActiveView(Vec2 center, double height, std::optional<double> aspect) {
  tables_.SetActiveView(edits_, center, height, aspect);
  modified_ = true;
}

bool Drawing::HasAppId(std::string_view name) const { return tables_.HasAppId(name); }

void Drawing::AddAppId(std::string_view name) {
  // NewHandle goes in as a callback, so no handle has to be used up when the name is already
  // there.
  if (tables_.AddAppId(edits_, name, [this] { return NewHandle(); })) modified_ = true;
}

// ---- Blocks, layouts ----

const BlockDef* Drawing::FindBlock(std::string_view name) const { return blocks_.Find(name); }

const Layout* Drawing::FindLayout(std::string_view name) const { return layouts_.Find(name); }

const Layout* Drawing::ActiveLayout() const { return layouts_.Active(TileMode()); }

void Drawing::SetLayoutPlotSettings(std::string_view layoutName, const PlotSettingsChange& change) {
  layouts_.SetPlotSettings(edits_, layoutName, change);
  modified_ = true;
}

// ---- Entities ----

const Entity& Drawing::GetEntity(EntityId id) const { return entities_.Get(id); }

std::string Drawing::EntityType(EntityId id) const { return entities_.Type(id); }

std::string Drawing::EntityLayer(EntityId id) const { return entities_.Layer(id); }

std::string_view Drawing::EntityLayer(EntityId id, std::string& buffer) const {
  return entities_.Layer(id, buffer);
}

std::string Drawing::EntityObjectName(EntityId id) const { return entities_.ObjectName(id); }

std::optional<std::string> Drawing::EntityText(EntityId id) const { return entities_.Text(id); }

std::string_view Drawing::FileEntityLayer(EntityId id, std::string& buffer) const {
  return entities_.FileLayer(id, buffer);
}

std::string Drawing::FileEntityObjectName(EntityId id) const {
  return entities_.FileObjectName(id);
}

std::optional<std::string> Drawing::FileEntityText(EntityId id) const {
  return entities_.FileText(id);
}

const Entity* Drawing::FindEntity(std::uint64_t handle) const {
  EntityId id = FindEntityId(handle);
  // GetEntity throws for an unknown id, so a missing handle is turned into nullptr first.
  return id == kNoEntity ? nullptr : &GetEntity(id);
}

EntityId Drawing::FindEntityId(std::uint64_t handle) const { return entities_.FindId(handle); }

// ---- Adding ----

std::uint64_t Drawing::NewHandle() {
  // The largest handle is never issued: $HANDSEED, one past the last handle, must still hold.
  if (nextHandle_ == 0 || nextHandle_ == std::numeric_limits<std::uint64_t>::max()) {
    // Reached with 0, when the file already uses the largest handle, or when counting up has
    // arrived at that handle.
    throw dxf::DxfError("drawing " + file_.Name() +
                        " has no free handle left ($HANDSEED is at the largest handle), so "
                        "nothing can be added to it");
  }
  // Issuing a handle counts as a change even if the caller adds nothing with it, because Save then
  // raises the seed.
  modified_ = true;
  // Returns the old value, so nextHandle_ stays one past the last handle issued.
  return nextHandle_++;
}

EntityId Drawing::AddEntity(SpaceKind space, std::vector<NewTag> tags) {
  if (tags.empty() || tags.front().code != dxf::kStructureCode) {
    throw DxfError("a new entity for " + file_.Name() + " must start with a 0 tag");
  }
  // Save uses the ENTITIES section without a null check once an entity was added; this refusal is
  // what makes that valid. Both checks come before Add, so a failure leaves the drawing unchanged.
  if (structure_.FindSection("ENTITIES") == nullptr) {
    throw DxfError("drawing " + file_.Name() + " has no ENTITIES section");
  }
  const EntityId id = entities_.Add(space, std::move(tags));
  // The block boxes are computed again when next needed. After this, PrepareConcurrentExtents must
  // run again before several threads call Extents.
  blockExtentsCache_.clear();
  modified_ = true;
  return id;
}

void Drawing::ReplaceAddedEntity(EntityId id, std::vector<NewTag> tags) {
  entities_.ReplaceAdded(id, std::move(tags));
  blockExtentsCache_.clear();
  modified_ = true;
}

const std::vector<NewTag>& Drawing::AddedEntityTags(EntityId id) const {
  return entities_.AddedTags(id);
}

void Drawing::AddObject(std::vector<NewTag> tags) {
  objects_.Add(std::move(tags));
  modified_ = true;
}

void Drawing::ReplaceAddedObject(std::uint64_t handle, std::vector<NewTag> tags) {
  objects_.ReplaceAdded(handle, std::move(tags));
  modified_ = true;
}

std::optional<std::uint64_t> Drawing::FindDictionaryEntry(std::uint64_t dictionary,
                                                          std::string_view name) const {
  return objects_.FindDictionaryEntry(dictionary, name);
}

void Drawing::AddDictionaryEntry(std::uint64_t dictionary, std::string_view name,
                                 std::uint64_t entry) {
  // Takes edits_ because the dictionary may be a record of the file, whose own tags change only
  // through it.
  objects_.AddDictionaryEntry(edits_, dictionary, name, entry);
  modified_ = true;
}

bool Drawing::HasClass(std::string_view dxfName) const { return objects_.HasClass(dxfName); }

void Drawing::AddClass(std::vector<NewTag> tags) {
  objects_.AddClass(std::move(tags));
  modified_ = true;
}

// Save does not clear the flag: it tells of changes since opening, not since the last save.
bool Drawing::Modified() const { return modified_; }

void Drawing::Save(const std::filesystem::path& path) {
  dxf::PatchSet patches;
  edits_.AddTo(patches);
  // The seed is passed on only when a handle was issued: opened at 0x30 with two issued, it is
  // 0x32; with none, it is nullopt. If nextHandle_ began at 0, both values stay 0 and no seed is
  // passed either.
  header_.AddTo(patches,
                nextHandle_ > openedNextHandle_ ? std::optional(nextHandle_) : std::nullopt);
  objects_.AddClassesTo(patches);
  // One before the section's end keeps the added entities inside ENTITIES.
  if (entities_.AnyAdded()) entities_.AddTo(patches, structure_.FindSection("ENTITIES")->end - 1);
  objects_.AddObjectsTo(patches);
  // The bytes written come from the loaded file: a save refuses them when another program cut
  // it short or rewrote it while it was open.
  const dxf::SourceCheck check = [this] {
    // An empty text means the file is unchanged and is returned as it is; with the name put in
    // front it would read as a failure.
    const std::string what = file_.Changed();
    return what.empty() ? what : file_.Name() + " " + what;
  };
  // Decided by the patches, not by modified_, which can be set without leaving anything to write.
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
