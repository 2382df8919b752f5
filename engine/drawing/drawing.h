// A DXF drawing opened by the embedded host: the typed model over the file's tags, the edits
// made to it, and saving through the lossless writer.
//
// The Drawing only ties its parts together, each the model of one part of the file: the header
// (header_variables.h), the tables with the text styles' fonts (symbol_tables.h), the blocks
// (block_table.h), the layouts (layout_table.h), the objects and classes (object_store.h) and
// the entities (entity_store.h). The changes to the file's own tags all go to one RecordEdits;
// the handles, the modified flag and the per-block box cache stay here.
//
// Open reads and scans the file (dxf::DxfFile), groups it (dxf::Structure) and decodes header
// values, layers, blocks, layouts and the active view; each entity with its shape is decoded
// when first asked for and kept from then on. Edits do
// not touch the original tags: each is kept as a change (a replaced value, inserted tags, an
// added entity or object) and Save writes the original bytes with those changes applied, so
// untouched entities are copied byte for byte. Handles are never renumbered; new ones come from
// $HANDSEED, which Save raises. The Drawing is not a host object model; engine/host adapts it.
// Not thread-safe: one thread opens, reads, edits and saves a Drawing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/drawing/block_table.h"
#include "engine/drawing/entity_store.h"
#include "engine/drawing/header_variables.h"
#include "engine/drawing/layout_table.h"
#include "engine/drawing/object_store.h"
#include "engine/drawing/record_edits.h"
#include "engine/drawing/records.h"
#include "engine/drawing/symbol_tables.h"
#include "engine/dxf/dxf_file.h"
#include "engine/dxf/lossless_writer.h"
#include "engine/dxf/structure.h"
#include "engine/dxf/tag.h"
#include "engine/geometry/shapes.h"
#include "engine/geometry/transform.h"

namespace korvelin::engine::drawing {

using dxf::NewTag;

// How deep Extents and WalkBlockReference follow nested block references by default.
inline constexpr int kMaxBlockDepth = 64;
// How many entity visits one WalkBlockReference makes at most.
inline constexpr std::size_t kMaxBlockVisits = 10'000'000;

class Drawing {
 public:
  // Opens `path`. Throws dxf::DxfError when the file cannot be read, is not a DXF, has an
  // unsupported version or is damaged; the description names the file and the place.
  static std::unique_ptr<Drawing> Open(const std::filesystem::path& path);
  // Opens DXF text or bytes as if read from `name` (tests and snippets).
  static std::unique_ptr<Drawing> FromBytes(std::string bytes, std::string name);
  ~Drawing();

  // The absolute path the drawing was opened from.
  const std::filesystem::path& FullName() const { return fullName_; }
  const dxf::DxfFile& File() const { return file_; }
  const dxf::Structure& Structure() const { return structure_; }

  // ---- Header ----
  const std::string& Version() const { return file_.Version(); }  // $ACADVER
  // The value tags of header variable `name` ("$TILEMODE"), with edits applied; empty when the
  // variable is absent.
  std::vector<dxf::TagValue> HeaderValues(std::string_view name) const;
  // The first value of `name` as a number / text / point, or `fallback` when absent. Throw
  // dxf::DxfError when the value is not a number.
  double HeaderDouble(std::string_view name, double fallback) const;
  std::int64_t HeaderInteger(std::string_view name, std::int64_t fallback) const;
  std::string HeaderText(std::string_view name, std::string_view fallback) const;
  // 10/20/30 of `name`; `fallback` when absent.
  Vec3 HeaderPoint(std::string_view name, Vec3 fallback) const;
  // Read from the header once and kept until the next SetHeaderVariable: every window selection
  // asks for it.
  bool TileMode() const;
  bool LineweightDisplay() const { return HeaderInteger("$LWDISPLAY", 0) != 0; }
  int InsertionUnits() const { return static_cast<int>(HeaderInteger("$INSUNITS", 0)); }
  Vec3 ExtentsMin() const;  // $EXTMIN (1e20 in an empty drawing)
  Vec3 ExtentsMax() const;  // $EXTMAX (-1e20 in an empty drawing)
  // Sets header variable `name` to `values` (e.g. {Integer(70, 0)}), adding it at the end of
  // the HEADER when absent. Throws dxf::DxfError when the file has no HEADER section.
  void SetHeaderVariable(std::string_view name, std::vector<NewTag> values);

  // ---- Layers ----
  // Layers with a LAYER record, in table order.
  const std::vector<Layer>& Layers() const { return tables_.Layers(); }
  // Case-insensitive; nullptr when there is no LAYER record.
  const Layer* FindLayer(std::string_view name) const;
  // Whether any layer is frozen or off, and whether the layer named `name` is (false without a
  // LAYER record); `lowered` is the lookup's room for the name in lower case.
  bool AnyLayerHidden() const { return tables_.AnyLayerHidden(); }
  bool LayerHidden(std::string_view name, std::string& lowered) const {
    return tables_.LayerHidden(name, lowered);
  }
  // The layer's values, or defaults (colour 7, on, thawed, plotted) named `name` when the layer
  // has no record.
  Layer LayerOrDefault(std::string_view name) const;
  // Sets 370 of the layer's record. Throws dxf::DxfError when there is no record.
  void SetLayerLineweight(std::string_view name, int lineweight);

  // ---- Blocks, spaces, layouts, view ----
  // Case-insensitive; nullptr when absent.
  const BlockDef* FindBlock(std::string_view name) const;
  const std::vector<BlockDef>& Blocks() const { return blocks_.All(); }
  const Space& ModelSpace() const { return entities_.ModelSpace(); }
  // The active paper space (*Paper_Space, entities with 67 1).
  const Space& PaperSpace() const { return entities_.PaperSpace(); }
  // Layouts in file order (empty for R12).
  const std::vector<Layout>& Layouts() const { return layouts_.All(); }
  const Layout* FindLayout(std::string_view name) const;  // case-insensitive
  // The layout of the active space: "Model" when TileMode(), else the one on *Paper_Space.
  const Layout* ActiveLayout() const;
  // The VPORT *Active values (defaults when there is none).
  const View& ActiveView() const { return tables_.ActiveView(); }

  using PlotSettingsChange = drawing::PlotSettingsChange;
  // Changes plot settings of the layout named `layoutName` (case-insensitive). Throws
  // dxf::DxfError when there is no such layout.
  void SetLayoutPlotSettings(std::string_view layoutName, const PlotSettingsChange& change);
  // Sets the VPORT *Active center and height (and aspect when given). Throws dxf::DxfError
  // when there is no *Active VPORT.
  void SetActiveView(Vec2 center, double height, std::optional<double> aspect = std::nullopt);

  // ---- Entities ----
  // Entities are decoded from their tags when first asked for; the reference stays valid until
  // the Drawing is destroyed. Throws std::out_of_range for an unknown id, dxf::DxfError for an
  // entity whose tags hold a bad number.
  const Entity& GetEntity(EntityId id) const;
  std::size_t EntityCount() const { return entities_.Count(); }
  // The DXF type and the layer of entity `id`, the same as GetEntity(id).type and .layer, read
  // from its tags without decoding and keeping the whole entity: for filters over every entity.
  // Neither changes anything in the drawing, so several threads may call them at once, as long
  // as no thread calls anything that decodes or edits. Throw like GetEntity.
  std::string EntityType(EntityId id) const;
  std::string EntityLayer(EntityId id) const;
  // The layer without a copy where it can be read in place: valid while the drawing lives and
  // `buffer` is unchanged, so that a filter over every entity makes no string per entity.
  std::string_view EntityLayer(EntityId id, std::string& buffer) const;
  // The host's name and the text of entity `id` (std::nullopt for a type without text), the
  // same as GetEntity(id).objectName and .text, read from its tags without decoding and keeping
  // the whole entity: what reading the texts of a window asks of each entity in it. Throw like
  // GetEntity.
  std::string EntityObjectName(EntityId id) const;
  std::optional<std::string> EntityText(EntityId id) const;
  // The same three, read from the tags of an entity of the file even when GetEntity has kept
  // it: they touch nothing that decoding changes, so other threads may call them while one
  // thread reads the drawing through GetEntity, as long as nothing edits it or adds to it.
  std::string_view FileEntityLayer(EntityId id, std::string& buffer) const;
  std::string FileEntityObjectName(EntityId id) const;
  std::optional<std::string> FileEntityText(EntityId id) const;
  // nullptr when no entity has the handle.
  const Entity* FindEntity(std::uint64_t handle) const;
  EntityId FindEntityId(std::uint64_t handle) const;  // kNoEntity when absent

  // The box of an entity in world coordinates; block references and dimensions through their
  // blocks (cached per block) with their attributes. Empty for entities without extent. An
  // entity not yet asked for by GetEntity is decoded for the call and not kept, so building an
  // index over every entity costs no lasting memory per entity.
  geometry::Box Extents(EntityId id) const;

  // Fills the per-block box cache for every block. Afterwards Extents of entities read from the
  // file changes nothing in the drawing, so several threads may call it at once, as long as no
  // thread calls anything else that decodes or edits.
  void PrepareConcurrentExtents() const;

  struct Visit {
    EntityId id = kNoEntity;
    const Entity* entity = nullptr;
    geometry::Affine2D transform;  // from the block to the world
    int depth = 0;                 // 1 for the block's own entities
  };
  // Calls `visit` for every entity inside the block of INSERT or DIMENSION `id`, recursing into
  // nested references (the nested reference itself is visited too, before its contents), with
  // the combined transform; array inserts repeat per cell. Stops at depth `maxDepth` and at a
  // block that contains itself, noting each in `notes` (when given) and skipping that branch.
  // At most kMaxBlockVisits visits are made in all (nested arrays multiply quickly); past that
  // the walk stops with a note.
  void WalkBlockReference(EntityId id, const std::function<void(const Visit&)>& visit,
                          std::vector<std::string>* notes = nullptr,
                          int maxDepth = kMaxBlockDepth) const;

  // ---- Adding ----
  // A fresh handle above every handle of the file and of this session ($HANDSEED and up).
  std::uint64_t NewHandle();
  // Handles of the *Model_Space and *Paper_Space BLOCK_RECORDs (0 in R12).
  std::uint64_t ModelSpaceRecordHandle() const { return ModelSpace().recordHandle; }
  std::uint64_t PaperSpaceRecordHandle() const { return PaperSpace().recordHandle; }
  // Adds an entity made of `tags` (starting with `0 TYPE`, with its 5 handle and 330 owner) at
  // the end of model space or the active paper space, decodes it and returns its id. Throws
  // dxf::DxfError when the tags do not start with a 0 tag.
  EntityId AddEntity(SpaceKind space, std::vector<NewTag> tags);
  // Replaces the tags of an entity added by AddEntity and decodes it again. Throws
  // dxf::DxfError for an entity read from the file.
  void ReplaceAddedEntity(EntityId id, std::vector<NewTag> tags);
  // The tags of an added entity.
  const std::vector<NewTag>& AddedEntityTags(EntityId id) const;

  // Adds an object (starting with `0 TYPE`, 5 handle) at the end of OBJECTS. Throws
  // dxf::DxfError when the file has no OBJECTS section.
  void AddObject(std::vector<NewTag> tags);
  // Replaces the tags of the object added with handle `handle`. Throws dxf::DxfError when no
  // object of that handle was added.
  void ReplaceAddedObject(std::uint64_t handle, std::vector<NewTag> tags);
  // Handle of the root DICTIONARY (the first object), 0 when there is none.
  std::uint64_t RootDictionaryHandle() const { return objects_.RootDictionary(); }
  // The handle a DICTIONARY (read or added) maps `name` to, or nullopt.
  std::optional<std::uint64_t> FindDictionaryEntry(std::uint64_t dictionary,
                                                   std::string_view name) const;
  // Adds `3 name / 350 entry` to DICTIONARY `dictionary` (read or added). Throws
  // dxf::DxfError when there is no such dictionary.
  void AddDictionaryEntry(std::uint64_t dictionary, std::string_view name, std::uint64_t entry);
  // True when CLASSES has a CLASS with this 1 name (including added ones).
  bool HasClass(std::string_view dxfName) const;
  // Appends a CLASS (`0 CLASS`, 1, 2, 3, 90, [91], 280, 281) to CLASSES. Throws dxf::DxfError
  // when the file has no CLASSES section.
  void AddClass(std::vector<NewTag> tags);
  // True when the APPID table has the name (case-insensitive), including added ones.
  bool HasAppId(std::string_view name) const;
  // Adds an APPID record for `name` unless present, raising the table's count.
  void AddAppId(std::string_view name);

  // True when something was changed since opening.
  bool Modified() const;

  // Saves to `path` through the lossless writer, atomically. Throws dxf::DxfError when the
  // drawing cannot be written; the file at `path` is then unchanged.
  void Save(const std::filesystem::path& path);

 private:
  Drawing(dxf::DxfFile file, std::filesystem::path fullName);
  void Load();
  // The box of entity `id` met `depth` levels deep: block references through their blocks.
  geometry::Box EntityBox(EntityId id, int depth) const;
  geometry::Box ShapeBox(EntityId id) const;
  geometry::Box BlockBox(const BlockDef& block, int depth) const;

  // The parts refer to file_ and structure_, so they are declared after them.
  dxf::DxfFile file_;
  dxf::Structure structure_;
  std::filesystem::path fullName_;
  RecordEdits edits_;  // changes to the file's own tags, from every part
  HeaderVariables header_;
  SymbolTables tables_;
  ObjectStore objects_;
  EntityStore entities_;
  BlockTable blocks_;
  LayoutTable layouts_;
  std::uint64_t nextHandle_ = 1;
  // The first free handle when the drawing was opened: $HANDSEED is rewritten only once a new
  // handle was issued, so an unchanged save stays byte-identical even with a stale seed.
  std::uint64_t openedNextHandle_ = 0;
  bool modified_ = false;
  mutable std::optional<bool> tileMode_;  // $TILEMODE once read, until a header edit
  mutable std::map<std::string, geometry::Box> blockExtentsCache_;
};

}  // namespace korvelin::engine::drawing
