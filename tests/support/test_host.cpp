/*
 * Plays the drawing host in memory, so that code written against the host interfaces can run on
 * scripted drawings. Application leads to Documents, whose Open gives a Document; the objects
 * reached from there share one DocState and read or write the TestDrawing behind it, where a test
 * looks at the outcome. A logged call is written to the call log first, then put to the fault
 * plan, and only then takes effect, so a planned failure shows in the log but changes no drawing.
 * Closing a document marks the shared state, which makes later calls that check it throw.
 */
#include "tests/support/test_host.h"

#include <algorithm>
#include <sstream>

#include "core/ascii_case.h"
#include "core/number.h"

namespace korvelin::testing {

// Held jointly by the TestHost and the objects it hands out, so these stay usable after the
// TestHost is gone. A std::map never moves its elements, which keeps DocState::drawing and the
// references from AddDrawing valid while further drawings are added.
struct TestHost::Shared {
  CallLog log;
  FaultPlan faults;
  std::map<std::string, TestDrawing> drawings;
};

namespace {

using host::HostError;
using Shared = TestHost::Shared;

// Whether the entity's box lies inside the window between the two corners, edges included.
bool InWindow(const TestEntity& entity, const Point& point1, const Point& point2) {
  // The corners may come in either order: (10,10) and (0,0) span 0 to 10 on both axes. A box from
  // 0 to 10 is then inside, while one from 5 to 11 crosses the edge and is out. The z coordinate
  // plays no part.
  const double x1 = std::min(point1.x, point2.x), x2 = std::max(point1.x, point2.x);
  const double y1 = std::min(point1.y, point2.y), y2 = std::max(point1.y, point2.y);
  return entity.minX >= x1 && entity.maxX <= x2 && entity.minY >= y1 && entity.maxY <= y2;
}

// Writes a point for the log without blanks; tests that compare log lines depend on this form.
std::string P(const Point& p) {
  return "(" + FormatDouble(p.x) + "," + FormatDouble(p.y) + "," + FormatDouble(p.z) + ")";
}

// Logs the call and throws when the fault plan says so.
void Call(Shared& shared, const std::string& name, const std::string& args = {}) {
  // The order matters: logging first means a call that the plan fails is still seen by a test that
  // counts attempts.
  shared.log.Add(name + "(" + args + ")");
  shared.faults.Check(name);
}

// The state of one opening of a drawing. Opening the same path twice gives two of these over one
// TestDrawing, so closing one leaves the other usable while their changes land in the same place.
struct DocState {
  std::shared_ptr<Shared> shared;
  // Points into Shared::drawings and is not owned; the shared pointer above keeps the target
  // alive.
  TestDrawing* drawing = nullptr;
  bool closed = false;
  // The sets hold a pointer back to this state, a cycle that lasts until the Document's destructor
  // clears the list.
  std::vector<std::shared_ptr<host::AcadSelectionSet>> sets;

  // The wrappers run this before logging, so a call on a closed drawing leaves no log line and
  // uses up none of a planned fault's skip or times.
  void CheckOpen(const std::string& name) const {
    if (closed) throw HostError(name + ": the drawing is closed");
  }
};

class Hyperlink final : public host::AcadHyperlink {
 public:
  explicit Hyperlink(std::string url) : url_(std::move(url)) {}
  std::string URL() const override { return url_; }

 private:
  std::string url_;
};

// Holds its own copy of the addresses, taken when the entity was asked for them. It knows nothing
// of the document's state, so it goes on answering after the drawing is closed.
class Hyperlinks final : public host::AcadHyperlinks {
 public:
  Hyperlinks(std::shared_ptr<Shared> shared, std::vector<std::string> urls)
      : shared_(std::move(shared)), urls_(std::move(urls)) {}
  int Count() const override {
    Call(*shared_, "Hyperlinks.Count");
    return static_cast<int>(urls_.size());
  }
  std::shared_ptr<host::AcadHyperlink> Item(int index) const override {
    Call(*shared_, "Hyperlinks.Item", std::to_string(index));
    if (index < 0 || index >= static_cast<int>(urls_.size())) {
      throw HostError("Hyperlinks.Item: the index is out of range");
    }
    return std::make_shared<Hyperlink>(urls_[static_cast<std::size_t>(index)]);
  }

 private:
  std::shared_ptr<Shared> shared_;
  std::vector<std::string> urls_;
};

// Derives virtually from AcadEntity so that a class joining it with a more specific host interface
// can share one AcadEntity, whose methods are implemented here. The wrapper keeps no values of its
// own: what it reads and changes is the TestEntity in the drawing.
class EntityBase : public virtual host::AcadEntity {
 public:
  EntityBase(std::shared_ptr<DocState> doc, std::shared_ptr<TestEntity> entity)
      : doc_(std::move(doc)), entity_(std::move(entity)) {}

  std::string ObjectName() const override {
    Call("Entity.ObjectName");
    return entity_->objectName;
  }
  std::string TextString() const override {
    Call("Entity.TextString");
    // An unset text stands for an entity kind without the property; an empty string counts as text
    // and is returned.
    if (!entity_->text) throw HostError("Object doesn't support this property: TextString");
    return *entity_->text;
  }
  std::shared_ptr<host::AcadHyperlinks> Hyperlinks() const override {
    Call("Entity.Hyperlinks");
    // The class needs its namespace here because the method of the same name hides it.
    return std::make_shared<testing::Hyperlinks>(doc_->shared, entity_->hyperlinks);
  }
  void Rotate(const Point& basePoint, double rotationAngle) override {
    Call("Entity.Rotate", P(basePoint) + "," + FormatDouble(rotationAngle));
    // Only recorded, in call order. The entity's box stays as scripted, so a window selection
    // after a rotation still goes by the old box.
    entity_->rotations.emplace_back(basePoint, rotationAngle);
  }
  void Update() override {
    Call("Entity.Update");
    ++entity_->updates;
  }

  const std::shared_ptr<TestEntity>& Data() const { return entity_; }

 protected:
  // Hides the free function of the same name within the class, which is why the body qualifies it.
  // Methods of the derived entities call this one and so get the open check as well.
  void Call(const std::string& name, const std::string& args = {}) const {
    doc_->CheckOpen(name);
    testing::Call(*doc_->shared, name, args);
  }

  std::shared_ptr<DocState> doc_;
  std::shared_ptr<TestEntity> entity_;
};

class PlainEntity final : public EntityBase {
 public:
  using EntityBase::EntityBase;
};

class BlockReference final : public host::AcadBlockReference, public EntityBase {
 public:
  using EntityBase::EntityBase;
  Point InsertionPoint() const override {
    Call("BlockReference.InsertionPoint");
    return entity_->insertionPoint;
  }
};

class MTextEntity final : public host::AcadMText, public EntityBase {
 public:
  using EntityBase::EntityBase;
  void SetHeight(double height) override {
    // The logged name is also the one to give to FaultPlan::Fail; here it is "MText.Height", not
    // the method's name.
    Call("MText.Height", FormatDouble(height));
    entity_->height = height;
  }
};

class RasterEntity final : public host::AcadRasterImage, public EntityBase {
 public:
  using EntityBase::EntityBase;
  // Width and height are stored independently; setting one does not scale the other.
  void SetImageWidth(double width) override {
    Call("RasterImage.ImageWidth", FormatDouble(width));
    entity_->imageWidth = width;
  }
  void SetImageHeight(double height) override {
    Call("RasterImage.ImageHeight", FormatDouble(height));
    entity_->imageHeight = height;
  }
};

std::shared_ptr<host::AcadEntity> MakeEntity(const std::shared_ptr<DocState>& doc,
                                             const std::shared_ptr<TestEntity>& entity) {
  // Only block references get an interface of their own here. A text or image found through a
  // selection set arrives as a PlainEntity; the forms with setters come from Block::AddMText and
  // Block::AddRaster. Each call makes a new wrapper, so two wrappers of one entity differ as
  // pointers but share its data.
  if (entity->objectName == "AcDbBlockReference") {
    return std::make_shared<BlockReference>(doc, entity);
  }
  return std::make_shared<PlainEntity>(doc, entity);
}

class SelectionSet final : public host::AcadSelectionSet {
 public:
  SelectionSet(std::shared_ptr<DocState> doc, std::string name)
      : doc_(std::move(doc)), name_(std::move(name)) {}

  std::string Name() const override {
    Call("SelectionSet.Name");
    return name_;
  }
  int Count() const override {
    Call("SelectionSet.Count");
    return static_cast<int>(members_.size());
  }
  std::shared_ptr<host::AcadEntity> Item(int index) const override {
    Call("SelectionSet.Item", std::to_string(index));
    if (index < 0 || index >= static_cast<int>(members_.size())) {
      throw HostError("SelectionSet.Item: the index is out of range");
    }
    return MakeEntity(doc_, members_[static_cast<std::size_t>(index)]);
  }
  const std::string& RawName() const { return name_; }

  void Clear() override {
    Call("SelectionSet.Clear", name_);
    members_.clear();
  }
  void Select(int mode, const std::optional<Point>& point1, const std::optional<Point>& point2,
              const std::optional<host::SelectionFilter>& filter) override {
    // Builds the log form: the mode, both corners with "-" for an absent one, then type=value for
    // each filter entry, with "?" where a type has no value. Selecting everything on layer A
    // without corners thus logs the mode, "-,-" and the layer type followed by "=A".
    std::string args = std::to_string(mode);
    args += "," + (point1 ? P(*point1) : std::string("-"));
    args += "," + (point2 ? P(*point2) : std::string("-"));
    if (filter) {
      for (std::size_t i = 0; i < filter->types.size(); ++i) {
        args += "," + std::to_string(filter->types[i]) + "=" +
                (i < filter->values.size() ? filter->values[i] : std::string("?"));
      }
    }
    Call("SelectionSet.Select", args);
    const TestDrawing& drawing = *doc_->drawing;
    for (const auto& entity : drawing.entities) {
      bool take = false;
      if (mode == host::kSelectAll) {
        // Takes entities of both spaces. Each layer entry of the filter has to match, ignoring
        // case, so two entries with different layers select nothing; entries of other types are
        // logged but do not narrow the result.
        take = true;
        if (filter) {
          for (std::size_t i = 0; i < filter->types.size() && i < filter->values.size(); ++i) {
            if (filter->types[i] == host::kFilterLayer &&
                !EqualsNoCase(entity->layer, filter->values[i])) {
              take = false;
            }
          }
        }
      } else if (mode == host::kSelectWindow && point1 && point2) {
        // Unlike selecting all, a window sees just the space that is active at the time of the
        // call, and the filter is not consulted.
        take = entity->space == drawing.activeSpace && InWindow(*entity, *point1, *point2);
      } else {
        throw HostError("SelectionSet.Select: unsupported mode " + std::to_string(mode));
      }
      // Results add up over several calls until Clear, without duplicates. Entities are compared
      // by pointer, so two with equal contents both stay, and within one call they join in drawing
      // order.
      if (take && std::find(members_.begin(), members_.end(), entity) == members_.end()) {
        members_.push_back(entity);
      }
    }
  }

 private:
  void Call(const std::string& name, const std::string& args = {}) const {
    doc_->CheckOpen(name);
    testing::Call(*doc_->shared, name, args);
  }

  std::shared_ptr<DocState> doc_;
  std::string name_;
  std::vector<std::shared_ptr<TestEntity>> members_;
};

class SelectionSets final : public host::AcadSelectionSets {
 public:
  explicit SelectionSets(std::shared_ptr<DocState> doc) : doc_(std::move(doc)) {}

  int Count() const override {
    Call("SelectionSets.Count");
    return static_cast<int>(doc_->sets.size());
  }
  std::shared_ptr<host::AcadSelectionSet> Item(int index) const override {
    Call("SelectionSets.Item", std::to_string(index));
    if (index < 0 || index >= static_cast<int>(doc_->sets.size())) {
      throw HostError("SelectionSets.Item: the index is out of range");
    }
    // Hands out the stored set itself, so its members are still there at the next lookup.
    return doc_->sets[static_cast<std::size_t>(index)];
  }
  std::shared_ptr<host::AcadSelectionSet> Item(const std::string& name) const override {
    Call("SelectionSets.Item", name);
    for (const auto& set : doc_->sets) {
      // Set names are compared exactly, with case, unlike the layer names in a filter.
      if (NameOf(*set) == name) return set;
    }
    throw HostError("SelectionSets.Item: no selection set named \"" + name + "\"");
  }
  std::shared_ptr<host::AcadSelectionSet> Add(const std::string& name) override {
    Call("SelectionSets.Add", name);
    for (const auto& set : doc_->sets) {
      if (NameOf(*set) == name) {
        throw HostError("SelectionSets.Add: a selection set named \"" + name + "\" exists");
      }
    }
    auto set = std::make_shared<SelectionSet>(doc_, name);
    doc_->sets.push_back(set);
    return set;
  }

 private:
  // The name without logging, so the log shows only the component's own calls.
  static std::string NameOf(const host::AcadSelectionSet& set) {
    // The cast holds because the list is filled only by Add and by the Document constructor, and
    // both put in this SelectionSet class. Another implementation in the list would break it.
    return static_cast<const SelectionSet&>(set).RawName();
  }
  void Call(const std::string& name, const std::string& args = {}) const {
    doc_->CheckOpen(name);
    testing::Call(*doc_->shared, name, args);
  }

  std::shared_ptr<DocState> doc_;
};

class Block final : public host::AcadBlock {
 public:
  Block(std::shared_ptr<DocState> doc, int space) : doc_(std::move(doc)), space_(space) {}

  std::shared_ptr<host::AcadMText> AddMText(const Point& insertionPoint, double width,
                                            const std::string& text) override {
    // The text goes last and unescaped, so commas in it do not blur the arguments before it.
    Call("Block.AddMText",
         std::to_string(space_) + "," + P(insertionPoint) + "," + FormatDouble(width) + "," + text);
    TestEntity entity;
    entity.objectName = "AcDbMText";
    entity.text = text;
    // The space is that of the block, whichever space is active.
    entity.space = space_;
    // The added fields record how the component created the entity. Its box and insertionPoint
    // keep their defaults, so the place given here does not decide window selections.
    entity.addedBy = "AddMText";
    entity.addedInsertion = insertionPoint;
    entity.addedWidth = width;
    // Add returns the very object the drawing now lists, so a height set through the returned
    // wrapper shows up in the drawing.
    auto data = doc_->drawing->Add(entity);
    return std::make_shared<MTextEntity>(doc_, data);
  }
  std::shared_ptr<host::AcadRasterImage> AddRaster(const std::string& imageFileName,
                                                   const Point& insertionPoint, double scaleFactor,
                                                   double rotationAngle) override {
    Call("Block.AddRaster", std::to_string(space_) + "," + imageFileName + "," + P(insertionPoint) +
                                "," + FormatDouble(scaleFactor) + "," +
                                FormatDouble(rotationAngle));
    TestEntity entity;
    entity.objectName = "AcDbRasterImage";
    entity.space = space_;
    entity.addedBy = "AddRaster";
    entity.addedInsertion = insertionPoint;
    entity.addedFile = imageFileName;
    entity.addedScale = scaleFactor;
    entity.addedRotation = rotationAngle;
    auto data = doc_->drawing->Add(entity);
    return std::make_shared<RasterEntity>(doc_, data);
  }

 private:
  void Call(const std::string& name, const std::string& args = {}) const {
    doc_->CheckOpen(name);
    testing::Call(*doc_->shared, name, args);
  }

  std::shared_ptr<DocState> doc_;
  int space_;
};

// Writes its settings straight to the TestDrawing, so they outlive the document. There is one set
// of them for each drawing, whichever space is active.
class Layout final : public host::AcadLayout {
 public:
  explicit Layout(std::shared_ptr<DocState> doc) : doc_(std::move(doc)) {}
  void SetWindowToPlot(const host::Point2& lowerLeft, const host::Point2& upperRight) override {
    Call("Layout.SetWindowToPlot", FormatDouble(lowerLeft.x) + "," + FormatDouble(lowerLeft.y) +
                                       "," + FormatDouble(upperRight.x) + "," +
                                       FormatDouble(upperRight.y));
    doc_->drawing->plotLowerLeft = lowerLeft;
    doc_->drawing->plotUpperRight = upperRight;
  }
  std::string ConfigName() const override {
    Call("Layout.ConfigName");
    return doc_->drawing->configName;
  }
  void SetConfigName(const std::string& name) override {
    Call("Layout.SetConfigName", name);
    doc_->drawing->configName = name;
  }
  void SetPlotType(int plotType) override {
    Call("Layout.SetPlotType", std::to_string(plotType));
    doc_->drawing->plotType = plotType;
  }
  void RefreshPlotDeviceInfo() override { Call("Layout.RefreshPlotDeviceInfo"); }

 private:
  void Call(const std::string& name, const std::string& args = {}) const {
    doc_->CheckOpen(name);
    testing::Call(*doc_->shared, name, args);
  }
  std::shared_ptr<DocState> doc_;
};

class Plot final : public host::AcadPlot {
 public:
  explicit Plot(std::shared_ptr<DocState> doc) : doc_(std::move(doc)) {}
  bool PlotToFile(const std::string& plotFile) override {
    doc_->CheckOpen("Plot.PlotToFile");
    Call(*doc_->shared, "Plot.PlotToFile", plotFile);
    // Recorded ahead of the outcome, so the list holds attempts that return false too. An attempt
    // stopped by a planned fault is missing here and appears only in the log.
    doc_->drawing->plotFiles.push_back(plotFile);
    // No file appears by itself: the hook has to create it, and it runs only when the plot is
    // scripted to succeed.
    if (doc_->drawing->plotWritesFile && doc_->drawing->plotHook) {
      doc_->drawing->plotHook(plotFile);
    }
    return doc_->drawing->plotWritesFile;
  }

 private:
  std::shared_ptr<DocState> doc_;
};

class Preferences final : public host::AcadDatabasePreferences {
 public:
  explicit Preferences(std::shared_ptr<DocState> doc) : doc_(std::move(doc)) {}
  void SetLineweight(int lineweight) override {
    doc_->CheckOpen("Preferences.Lineweight");
    Call(*doc_->shared, "Preferences.Lineweight", std::to_string(lineweight));
    doc_->drawing->preferencesLineweight = lineweight;
  }

 private:
  std::shared_ptr<DocState> doc_;
};

class Layer final : public host::AcadLayer {
 public:
  Layer(std::shared_ptr<DocState> doc, std::string name)
      : doc_(std::move(doc)), name_(std::move(name)) {}
  void SetLineweight(int lineweight) override {
    doc_->CheckOpen("Layer.Lineweight");
    // The layer's name is part of the arguments, not of the call name that the fault plan sees. To
    // fail the third layer set, plan "Layer.Lineweight" with a skip of 2.
    Call(*doc_->shared, "Layer.Lineweight", name_ + "," + std::to_string(lineweight));
    doc_->drawing->layerLineweights[name_] = lineweight;
  }

 private:
  std::shared_ptr<DocState> doc_;
  std::string name_;
};

class Layers final : public host::AcadLayers {
 public:
  explicit Layers(std::shared_ptr<DocState> doc) : doc_(std::move(doc)) {}
  int Count() const override {
    doc_->CheckOpen("Layers.Count");
    Call(*doc_->shared, "Layers.Count");
    return static_cast<int>(doc_->drawing->layers.size());
  }
  std::shared_ptr<host::AcadLayer> Item(int index) const override {
    doc_->CheckOpen("Layers.Item");
    Call(*doc_->shared, "Layers.Item", std::to_string(index));
    if (index < 0 || index >= static_cast<int>(doc_->drawing->layers.size())) {
      throw HostError("Layers.Item: the index is out of range");
    }
    return std::make_shared<Layer>(doc_, doc_->drawing->layers[static_cast<std::size_t>(index)]);
  }

 private:
  std::shared_ptr<DocState> doc_;
};

// The window selection of the model space, from any thread: it reads the scripted entities only.
class WindowReading final : public host::WindowReading {
 public:
  explicit WindowReading(std::shared_ptr<DocState> doc) : doc_(std::move(doc)) {}
  void Members(const Point& point1, const Point& point2,
               std::vector<host::WindowMember>& members) const override {
    // Counted before the hook and the open check, so a reading that ends in an exception is
    // included.
    doc_->drawing->concurrentReadings->fetch_add(1);
    // Lowers the count in its destructor, so that it falls again when the hook or a check below
    // throws.
    struct UnderWay {
      std::atomic<int>& count;
      explicit UnderWay(std::atomic<int>& c) : count(c) { ++count; }
      ~UnderWay() { --count; }
    } underWay(*doc_->drawing->concurrentReadingsUnderWay);
    // Runs while this reading is counted as under way, so a hook that waits here lets a test see
    // several readings overlap.
    if (doc_->drawing->duringConcurrentReading) doc_->drawing->duringConcurrentReading();
    // Neither logged nor put to the fault plan, whose counters change without a lock and would
    // race between threads.
    doc_->CheckOpen("WindowReading.Members");
    // The caller's vector is emptied, not added to. If an entity below throws, the members found
    // before it remain in the vector.
    members.clear();
    for (const auto& entity : doc_->drawing->entities) {
      // Fixed to the model space, whereas SelectionSet::Select follows the active space.
      if (entity->space != host::kModelSpace || !InWindow(*entity, point1, point2)) continue;
      host::WindowMember& member = members.emplace_back();
      member.objectName = entity->objectName;
      // Only these two kinds are asked for their text, and a missing one throws as TextString
      // would.
      if (member.objectName == "AcDbText" || member.objectName == "AcDbMText") {
        if (!entity->text) throw HostError("Object doesn't support this property: TextString");
        member.text = entity->text;
      }
    }
  }
  bool ConcurrentWithHostReading() const override { return doc_->drawing->readingBesideHost; }

 private:
  std::shared_ptr<DocState> doc_;
};

class Document final : public host::AcadDocument {
 public:
  explicit Document(std::shared_ptr<DocState> doc) : doc_(std::move(doc)) {
    // The scripted sets exist from the moment of opening and are made without log lines, so a test
    // can start with sets left over from earlier work.
    for (const auto& name : doc_->drawing->selectionSetNames) {
      doc_->sets.push_back(std::make_shared<SelectionSet>(doc_, name));
    }
  }
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  // The sets refer back to the document's state; dropping them with the document breaks the
  // cycle, as the host's sets go with their document.
  ~Document() override { doc_->sets.clear(); }

  void Close(std::optional<bool> saveChanges) override {
    doc_->CheckOpen("Document.Close");
    // An omitted choice is logged as such, distinct from an explicit false. A fault planned for
    // this call throws here, which leaves the drawing open and unsaved.
    Call(*doc_->shared, "Document.Close",
         saveChanges ? (*saveChanges ? "true" : "false") : "omitted");
    if (saveChanges && *saveChanges) doc_->drawing->saved = true;
    doc_->closed = true;
    doc_->drawing->open = false;
  }
  std::shared_ptr<host::AcadSelectionSets> SelectionSets() override {
    Checked("Document.SelectionSets");
    return std::make_shared<testing::SelectionSets>(doc_);
  }
  std::string FullName() const override {
    Checked("Document.FullName");
    return doc_->drawing->fullName;
  }
  int ActiveSpace() const override {
    Checked("Document.ActiveSpace");
    return doc_->drawing->activeSpace;
  }
  void SetActiveSpace(int space) override {
    Checked("Document.SetActiveSpace", std::to_string(space));
    // Kept on the drawing rather than the opening, so the next Open of the same path starts in
    // this space.
    doc_->drawing->activeSpace = space;
  }
  std::shared_ptr<host::AcadBlock> ModelSpace() override {
    Checked("Document.ModelSpace");
    return std::make_shared<Block>(doc_, host::kModelSpace);
  }
  std::shared_ptr<host::AcadBlock> PaperSpace() override {
    Checked("Document.PaperSpace");
    return std::make_shared<Block>(doc_, host::kPaperSpace);
  }
  std::shared_ptr<host::AcadLayout> ActiveLayout() override {
    Checked("Document.ActiveLayout");
    return std::make_shared<Layout>(doc_);
  }
  std::shared_ptr<host::AcadPlot> Plot() override {
    Checked("Document.Plot");
    return std::make_shared<testing::Plot>(doc_);
  }
  std::shared_ptr<host::AcadDatabasePreferences> Preferences() override {
    Checked("Document.Preferences");
    return std::make_shared<testing::Preferences>(doc_);
  }
  std::shared_ptr<host::AcadLayers> Layers() override {
    Checked("Document.Layers");
    return std::make_shared<testing::Layers>(doc_);
  }
  std::shared_ptr<const host::WindowReading> ConcurrentWindowReading() override {
    // A drawing that offers no such reading answers null before the open check and the log, so the
    // refusal leaves no trace there.
    if (!doc_->drawing->concurrentWindowReading) return nullptr;
    Checked("Document.ConcurrentWindowReading");
    return std::make_shared<WindowReading>(doc_);
  }

 private:
  void Checked(const std::string& name, const std::string& args = {}) const {
    doc_->CheckOpen(name);
    Call(*doc_->shared, name, args);
  }
  std::shared_ptr<DocState> doc_;
};

class Documents final : public host::AcadDocuments {
 public:
  explicit Documents(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  std::shared_ptr<host::AcadDocument> Open(const std::string& name) override {
    Call(*shared_, "Documents.Open", name);
    // The name has to equal the path given to AddDrawing character for character. The attempt is
    // already logged when an unknown name throws.
    const auto it = shared_->drawings.find(name);
    if (it == shared_->drawings.end()) {
      throw HostError("Documents.Open: cannot open \"" + name + "\"");
    }
    // A fresh state for each opening, so a drawing closed earlier can be opened again.
    auto doc = std::make_shared<DocState>();
    doc->shared = shared_;
    doc->drawing = &it->second;
    doc->drawing->open = true;
    return std::make_shared<Document>(doc);
  }

 private:
  std::shared_ptr<Shared> shared_;
};

class Application final : public host::AcadApplication {
 public:
  explicit Application(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  std::shared_ptr<host::AcadDocuments> Documents() override {
    Call(*shared_, "Application.Documents");
    return std::make_shared<testing::Documents>(shared_);
  }
  void ZoomExtents() override { Call(*shared_, "Application.ZoomExtents"); }

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace

std::vector<std::string> CallLog::Matching(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const auto& call : calls_) {
    // Matches plain text at the start of the line: "Layer" also takes "Layers.Count()", while
    // "Layer." keeps to the calls of a single layer.
    if (call.rfind(prefix, 0) == 0) out.push_back(call);
  }
  return out;
}

void FaultPlan::Fail(const std::string& call, std::string message, int skip, int times) {
  if (message.empty()) message = call + " failed";
  // A second plan for the same call replaces the first, including what was left of its counts.
  faults_[call] = Fault{std::move(message), skip, times};
}

void FaultPlan::Check(const std::string& call) {
  const auto it = faults_.find(call);
  if (it == faults_.end()) return;
  Fault& fault = it->second;
  // Skipped calls are used up first. With skip 1 and times 2, the first call passes, the second
  // and third throw, and the fourth passes again. A negative times is never counted down, so the
  // fault stays for good.
  if (fault.skip > 0) {
    --fault.skip;
    return;
  }
  if (fault.times == 0) return;
  if (fault.times > 0) --fault.times;
  throw HostError(fault.message);
}

TestEntity Text(const std::string& text, double x1, double y1, double x2, double y2) {
  TestEntity e;
  e.objectName = "AcDbText";
  e.text = text;
  // Stored as given, without sorting: the first corner has to be the lower left one, because
  // InWindow relies on min not exceeding max.
  e.minX = x1, e.minY = y1, e.maxX = x2, e.maxY = y2;
  return e;
}

TestEntity MText(const std::string& text, double x1, double y1, double x2, double y2) {
  TestEntity e = Text(text, x1, y1, x2, y2);
  e.objectName = "AcDbMText";
  return e;
}

TestEntity Frame(const std::string& url, Point insertion) {
  TestEntity e;
  e.objectName = "AcDbBlockReference";
  e.layer = "ZERVIK_FRAME_LAYER";
  // An empty address makes a frame without hyperlinks, not one with an empty hyperlink.
  if (!url.empty()) e.hyperlinks.push_back(url);
  e.insertionPoint = insertion;
  // The box shrinks to the insertion point, so a window holds the frame exactly when it holds that
  // point, edges included.
  e.minX = insertion.x, e.minY = insertion.y, e.maxX = insertion.x, e.maxY = insertion.y;
  return e;
}

std::shared_ptr<TestEntity> TestDrawing::Add(TestEntity entity) {
  // One shared object serves the drawing's list, the selection sets and the caller, so a change
  // made through any of them is seen by the others.
  auto data = std::make_shared<TestEntity>(std::move(entity));
  entities.push_back(data);
  return data;
}

TestHost::TestHost()
    : shared_(std::make_shared<Shared>()),
      application_(std::make_shared<testing::Application>(shared_)) {}

TestDrawing& TestHost::AddDrawing(const std::string& path) {
  // Naming a path again returns the existing drawing with its entities and settings, and only
  // fullName is set anew.
  TestDrawing& drawing = shared_->drawings[path];
  drawing.fullName = path;
  return drawing;
}

// An unknown path throws std::out_of_range here, so a mistyped path in a test does not create an
// empty drawing.
TestDrawing& TestHost::Drawing(const std::string& path) { return shared_->drawings.at(path); }

CallLog& TestHost::Log() { return shared_->log; }
FaultPlan& TestHost::Faults() { return shared_->faults; }

}  // namespace korvelin::testing
