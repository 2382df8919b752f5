// The object model's members behind each host operation. Names are the object model's own.
#include "windows/host/com_host.h"

#include <wrl/client.h>

#include <cmath>

#include "windows/host/late_bound.h"

using Microsoft::WRL::ComPtr;

namespace korvelin::windows {
namespace {

// The array keeps the order x, y, z, so Point{1, 2, 0} goes out as the doubles 1, 2, 0. z is sent
// even for flat drawings, because the object model's points have three elements.
ComVariant PointArg(const Point& p) { return ComVariant::DoubleArray({p.x, p.y, p.z}); }
// Two elements instead of three, for the one member here that takes plane coordinates,
// SetWindowToPlot.
ComVariant Point2Arg(const host::Point2& p) { return ComVariant::DoubleArray({p.x, p.y}); }

// Whole numbers the host returns for counts and spaces, checked to fit an int.
int ToInt(const LateBound& object, const ComVariant& value, const char* member) {
  // ToLong converts to a 32-bit VT_I4 and throws when the value does not fit, and long is 32 bits
  // wide on Windows, so this cast loses nothing.
  return static_cast<int>(object.ToLong(value, member));
}

class ComHyperlink final : public host::AcadHyperlink {
 public:
  explicit ComHyperlink(ComPtr<IDispatch> object) : o_(std::move(object), "AcadHyperlink") {}
  std::string URL() const override { return o_.ToText(o_.Get("URL"), "URL"); }

 private:
  // Holds the reference to the automation object together with the type name that failures are
  // reported under, such as "AcadHyperlink.URL: ...".
  LateBound o_;
};

class ComHyperlinks final : public host::AcadHyperlinks {
 public:
  explicit ComHyperlinks(ComPtr<IDispatch> object) : o_(std::move(object), "AcadHyperlinks") {}
  int Count() const override { return ToInt(o_, o_.Get("Count"), "Count"); }
  // The index goes to the host unchanged, and an index the host rejects comes back as a HostError.
  // Each call builds a new wrapper, so two calls with the same index give different C++ objects:
  // do not compare wrappers by address.
  std::shared_ptr<host::AcadHyperlink> Item(int index) const override {
    return std::make_shared<ComHyperlink>(
        o_.ToObject(o_.Call("Item", {ComVariant::Int32(index)}), "Item"));
  }

 private:
  LateBound o_;
};

// The members every entity has. The typed entities below add theirs.
class ComEntityBase : public virtual host::AcadEntity {
 public:
  // typeName only labels error messages. It is not checked against the object, so the caller must
  // already know the kind, as Typed and the Add members of ComBlock do.
  ComEntityBase(ComPtr<IDispatch> object, const char* typeName) : o_(std::move(object), typeName) {}

  std::string ObjectName() const override { return o_.ToText(o_.Get("ObjectName"), "ObjectName"); }
  // Asked of any entity by name at run time. One whose automation object has no TextString member
  // makes this throw HostError rather than return an empty string.
  std::string TextString() const override { return o_.ToText(o_.Get("TextString"), "TextString"); }
  std::shared_ptr<host::AcadHyperlinks> Hyperlinks() const override {
    return std::make_shared<ComHyperlinks>(o_.GetChild("Hyperlinks"));
  }
  // The angle is passed on without any unit conversion.
  void Rotate(const Point& basePoint, double rotationAngle) override {
    o_.Call("Rotate", {PointArg(basePoint), ComVariant::Double(rotationAngle)});
  }
  void Update() override { o_.Call("Update"); }

  // A borrowed pointer without an added reference, valid while this wrapper lives. NativeEntity
  // adds the reference when the pointer leaves this layer.
  IDispatch* object() const { return o_.object(); }

 protected:
  // Protected rather than private, so that the typed entities can make their own calls through the
  // same object and type name.
  LateBound o_;
};

// The fallback for every ObjectName that Typed does not single out; it offers the common members
// only.
class ComEntity final : public ComEntityBase {
 public:
  explicit ComEntity(ComPtr<IDispatch> object) : ComEntityBase(std::move(object), "AcadEntity") {}
};

class ComBlockReference final : public ComEntityBase, public host::AcadBlockReference {
 public:
  explicit ComBlockReference(ComPtr<IDispatch> object)
      : ComEntityBase(std::move(object), "AcadBlockReference") {}
  Point InsertionPoint() const override {
    // Get returns a variant holding an array, and ToPoint throws unless that array is
    // one-dimensional with exactly three elements.
    return o_.ToPoint(o_.Get("InsertionPoint"), "InsertionPoint");
  }
};

class ComMText final : public ComEntityBase, public host::AcadMText {
 public:
  explicit ComMText(ComPtr<IDispatch> object) : ComEntityBase(std::move(object), "AcadMText") {}
  void SetHeight(double height) override { o_.Put("Height", ComVariant::Double(height)); }
};

class ComRasterImage final : public ComEntityBase, public host::AcadRasterImage {
 public:
  explicit ComRasterImage(ComPtr<IDispatch> object)
      : ComEntityBase(std::move(object), "AcadRasterImage") {}
  void SetImageWidth(double width) override { o_.Put("ImageWidth", ComVariant::Double(width)); }
  void SetImageHeight(double height) override { o_.Put("ImageHeight", ComVariant::Double(height)); }
};

// Chooses the wrapper class from the ObjectName the host reports, so that a dynamic_cast to
// host::AcadMText, for example, succeeds exactly for "AcDbMText" objects. A new typed entity needs
// its class above and a branch here; without the branch it arrives as a plain ComEntity.
std::shared_ptr<host::AcadEntity> Typed(ComPtr<IDispatch> object) {
  // The probe takes its own reference to the object, which leaves the parameter intact to be moved
  // into the chosen wrapper below. A failure while probing is reported as "AcadEntity.ObjectName".
  const LateBound probe(object, "AcadEntity");
  const std::string type = probe.ToText(probe.Get("ObjectName"), "ObjectName");
  if (type == "AcDbBlockReference") return std::make_shared<ComBlockReference>(std::move(object));
  if (type == "AcDbMText") return std::make_shared<ComMText>(std::move(object));
  if (type == "AcDbRasterImage") return std::make_shared<ComRasterImage>(std::move(object));
  return std::make_shared<ComEntity>(std::move(object));
}

class ComBlock final : public host::AcadBlock {
 public:
  explicit ComBlock(ComPtr<IDispatch> object) : o_(std::move(object), "AcadBlock") {}
  std::shared_ptr<host::AcadMText> AddMText(const Point& insertionPoint, double width,
                                            const std::string& text) override {
    // The result is wrapped as ComMText directly, without the ObjectName query Typed makes,
    // because AddMText creates no other kind. A result that is not an object throws.
    return std::make_shared<ComMText>(o_.ToObject(
        o_.Call("AddMText",
                {PointArg(insertionPoint), ComVariant::Double(width), ComVariant::Text(text)}),
        "AddMText"));
  }
  std::shared_ptr<host::AcadRasterImage> AddRaster(const std::string& imageFileName,
                                                   const Point& insertionPoint, double scaleFactor,
                                                   double rotationAngle) override {
    // The arguments are positional and must keep the order file name, insertion point, scale,
    // rotation. Scale and angle are sent as given.
    return std::make_shared<ComRasterImage>(o_.ToObject(
        o_.Call("AddRaster", {ComVariant::Text(imageFileName), PointArg(insertionPoint),
                              ComVariant::Double(scaleFactor), ComVariant::Double(rotationAngle)}),
        "AddRaster"));
  }

 private:
  LateBound o_;
};

class ComSelectionSet final : public host::AcadSelectionSet {
 public:
  explicit ComSelectionSet(ComPtr<IDispatch> object) : o_(std::move(object), "AcadSelectionSet") {}
  std::string Name() const override { return o_.ToText(o_.Get("Name"), "Name"); }
  int Count() const override { return ToInt(o_, o_.Get("Count"), "Count"); }
  std::shared_ptr<host::AcadEntity> Item(int index) const override {
    // Members of a selection set can be of any kind, so each goes through Typed, which costs an
    // extra ObjectName call to the host per item.
    return Typed(o_.ToObject(o_.Call("Item", {ComVariant::Int32(index)}), "Item"));
  }
  void Clear() override { o_.Call("Clear"); }
  // Runs the host's selection with three to five arguments. For example, a filter without points
  // sends mode, Missing, Missing, the group codes and the values.
  void Select(int mode, const std::optional<Point>& point1, const std::optional<Point>& point2,
              const std::optional<host::SelectionFilter>& filter) override {
    // An absent point still has to fill its place, because the filter is recognised by position as
    // the fourth and fifth arguments. Dropping the point would move the filter into a point's
    // place.
    const ComVariant p1 = point1 ? PointArg(*point1) : ComVariant::Missing();
    const ComVariant p2 = point2 ? PointArg(*point2) : ComVariant::Missing();
    // Without a filter the last two arguments are left off altogether instead of being sent as
    // Missing.
    if (!filter) {
      o_.Call("Select", {ComVariant::Int32(mode), p1, p2});
      return;
    }
    // The group codes are copied into shorts because the host expects a 16-bit integer array. The
    // values go as an array of variants, each holding text, and element i of one array belongs to
    // element i of the other.
    std::vector<short> types(filter->types.begin(), filter->types.end());
    o_.Call("Select", {ComVariant::Int32(mode), p1, p2, ComVariant::Int16Array(types),
                       ComVariant::TextVariantArray(filter->values)});
  }

 private:
  LateBound o_;
};

class ComSelectionSets final : public host::AcadSelectionSets {
 public:
  explicit ComSelectionSets(ComPtr<IDispatch> object)
      : o_(std::move(object), "AcadSelectionSets") {}
  int Count() const override { return ToInt(o_, o_.Get("Count"), "Count"); }
  std::shared_ptr<host::AcadSelectionSet> Item(int index) const override {
    // Positions in this collection are 16-bit integers.
    return std::make_shared<ComSelectionSet>(
        o_.ToObject(o_.Call("Item", {ComVariant::Int16(static_cast<short>(index))}), "Item"));
  }
  // The same host member as the overload above, but with a text argument, by which the host looks
  // the set up by name. A name it does not know is reported as a HostError, not as nullptr.
  std::shared_ptr<host::AcadSelectionSet> Item(const std::string& name) const override {
    return std::make_shared<ComSelectionSet>(
        o_.ToObject(o_.Call("Item", {ComVariant::Text(name)}), "Item"));
  }
  // If the host refuses the name, its error description arrives in the HostError and no wrapper is
  // made.
  std::shared_ptr<host::AcadSelectionSet> Add(const std::string& name) override {
    return std::make_shared<ComSelectionSet>(
        o_.ToObject(o_.Call("Add", {ComVariant::Text(name)}), "Add"));
  }

 private:
  LateBound o_;
};

class ComLayout final : public host::AcadLayout {
 public:
  explicit ComLayout(ComPtr<IDispatch> object) : o_(std::move(object), "AcadLayout") {}
  // The corners go out as two-element arrays in the order lower left, upper right. They are not
  // sorted or checked here.
  void SetWindowToPlot(const host::Point2& lowerLeft, const host::Point2& upperRight) override {
    o_.Call("SetWindowToPlot", {Point2Arg(lowerLeft), Point2Arg(upperRight)});
  }
  std::string ConfigName() const override { return o_.ToText(o_.Get("ConfigName"), "ConfigName"); }
  void SetConfigName(const std::string& name) override {
    o_.Put("ConfigName", ComVariant::Text(name));
  }
  void SetPlotType(int plotType) override { o_.Put("PlotType", ComVariant::Int32(plotType)); }
  void RefreshPlotDeviceInfo() override { o_.Call("RefreshPlotDeviceInfo"); }

 private:
  LateBound o_;
};

class ComPlot final : public host::AcadPlot {
 public:
  explicit ComPlot(ComPtr<IDispatch> object) : o_(std::move(object), "AcadPlot") {}
  // Returns whether the host reports the plot as done; a failing call throws instead of returning
  // false.
  bool PlotToFile(const std::string& plotFile) override {
    const ComVariant result = o_.Call("PlotToFile", {ComVariant::Text(plotFile)});
    // An empty result counts as success, since the call itself did not fail. The test must come
    // first: ToBool would turn VT_EMPTY into false and report a finished plot as failed. A VT_BOOL
    // result is taken as it stands.
    return result.get().vt == VT_EMPTY || o_.ToBool(result, "PlotToFile");
  }

 private:
  LateBound o_;
};

class ComPreferences final : public host::AcadDatabasePreferences {
 public:
  explicit ComPreferences(ComPtr<IDispatch> object)
      : o_(std::move(object), "AcadDatabasePreferences") {}
  // The number is handed over as it is, so it must already be a lineweight value the host knows;
  // one it refuses throws.
  void SetLineweight(int lineweight) override {
    o_.Put("Lineweight", ComVariant::Int32(lineweight));
  }

 private:
  LateBound o_;
};

class ComLayer final : public host::AcadLayer {
 public:
  explicit ComLayer(ComPtr<IDispatch> object) : o_(std::move(object), "AcadLayer") {}
  void SetLineweight(int lineweight) override {
    o_.Put("Lineweight", ComVariant::Int32(lineweight));
  }

 private:
  LateBound o_;
};

class ComLayers final : public host::AcadLayers {
 public:
  explicit ComLayers(ComPtr<IDispatch> object) : o_(std::move(object), "AcadLayers") {}
  int Count() const override { return ToInt(o_, o_.Get("Count"), "Count"); }
  // Layers are always wrapped as ComLayer, with no type query, as this collection holds nothing
  // else.
  std::shared_ptr<host::AcadLayer> Item(int index) const override {
    return std::make_shared<ComLayer>(
        o_.ToObject(o_.Call("Item", {ComVariant::Int32(index)}), "Item"));
  }

 private:
  LateBound o_;
};

class ComDocument final : public host::AcadDocument {
 public:
  explicit ComDocument(ComPtr<IDispatch> object) : o_(std::move(object), "AcadDocument") {}
  // With a value, true or false is sent as the first argument. With nullopt the argument is
  // omitted, which leaves the choice to the host's own default; that is not the same as passing
  // false.
  void Close(std::optional<bool> saveChanges) override {
    if (saveChanges) {
      o_.Call("Close", {ComVariant::Bool(*saveChanges)});
    } else {
      o_.Call("Close");
    }
  }
  // Like the other child accessors here, this asks the host again on every call and caches
  // nothing, so the result reflects the host's state at that moment.
  std::shared_ptr<host::AcadSelectionSets> SelectionSets() override {
    return std::make_shared<ComSelectionSets>(o_.GetChild("SelectionSets"));
  }
  std::string FullName() const override { return o_.ToText(o_.Get("FullName"), "FullName"); }
  int ActiveSpace() const override { return ToInt(o_, o_.Get("ActiveSpace"), "ActiveSpace"); }
  void SetActiveSpace(int space) override { o_.Put("ActiveSpace", ComVariant::Int32(space)); }
  std::shared_ptr<host::AcadBlock> ModelSpace() override {
    return std::make_shared<ComBlock>(o_.GetChild("ModelSpace"));
  }
  std::shared_ptr<host::AcadBlock> PaperSpace() override {
    return std::make_shared<ComBlock>(o_.GetChild("PaperSpace"));
  }
  // The wrapper stays bound to the layout that was active at the time of the call; after changing
  // the active space or layout, ask again.
  std::shared_ptr<host::AcadLayout> ActiveLayout() override {
    return std::make_shared<ComLayout>(o_.GetChild("ActiveLayout"));
  }
  std::shared_ptr<host::AcadPlot> Plot() override {
    return std::make_shared<ComPlot>(o_.GetChild("Plot"));
  }
  std::shared_ptr<host::AcadDatabasePreferences> Preferences() override {
    return std::make_shared<ComPreferences>(o_.GetChild("Preferences"));
  }
  std::shared_ptr<host::AcadLayers> Layers() override {
    return std::make_shared<ComLayers>(o_.GetChild("Layers"));
  }

 private:
  LateBound o_;
};

class ComDocuments final : public host::AcadDocuments {
 public:
  explicit ComDocuments(ComPtr<IDispatch> object) : o_(std::move(object), "AcadDocuments") {}
  // ReadOnly and Password omitted: the drawing opens for writing.
  std::shared_ptr<host::AcadDocument> Open(const std::string& name) override {
    // Open yields the new document as its result, and a drawing the host cannot open throws, so
    // the returned pointer is never null.
    return std::make_shared<ComDocument>(
        o_.ToObject(o_.Call("Open", {ComVariant::Text(name)}), "Open"));
  }

 private:
  LateBound o_;
};

class ComApplication final : public host::AcadApplication {
 public:
  explicit ComApplication(ComPtr<IDispatch> object) : o_(std::move(object), "AcadApplication") {}
  std::shared_ptr<host::AcadDocuments> Documents() override {
    return std::make_shared<ComDocuments>(o_.GetChild("Documents"));
  }
  void ZoomExtents() override { o_.Call("ZoomExtents"); }

 private:
  LateBound o_;
};

}  // namespace

std::shared_ptr<host::AcadApplication> WrapApplication(IDispatch* application) {
  // The ComPtr adds a reference of its own, so the caller keeps and releases the one it has. A
  // null application is accepted here, and the first member call then throws "Object required".
  return std::make_shared<ComApplication>(ComPtr<IDispatch>(application));
}

std::shared_ptr<host::AcadEntity> WrapEntity(IDispatch* entity) {
  // Checked before Typed, whose ObjectName probe would throw for a null object.
  if (!entity) return nullptr;
  return Typed(ComPtr<IDispatch>(entity));
}

// The way back from a wrapper to the automation object, for passing an entity to a client.
IDispatch* NativeEntity(const host::AcadEntity& entity) {
  // AcadEntity is a virtual base of ComEntityBase, which rules out static_cast. The dynamic_cast
  // also gives null for entities of any other implementation.
  const auto* com = dynamic_cast<const ComEntityBase*>(&entity);
  if (!com || !com->object()) return nullptr;
  // The reference added here belongs to the caller, who must Release it. It keeps the object alive
  // even after the wrapper is gone.
  com->object()->AddRef();
  return com->object();
}

}  // namespace korvelin::windows
