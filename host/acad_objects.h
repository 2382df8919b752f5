// The host CAD application's object model, narrowed to the operations the component uses.
//
// These are abstract classes in the host's own vocabulary. The component reaches the host only
// through them; the embedded DXF engine (engine/) and the test host (tests/support/) implement
// them. This is not a general drawing API: an operation belongs here only when a component
// operation calls it.
//
// Ownership: every object is handed out as a shared reference, like a reference-counted automation
// object. An object stays usable for as long as a reference to it exists; once its document is
// closed, every call on it (or on anything obtained from that document) throws HostError.
//
// Failures: every call may throw HostError with the host's description; none returns an error
// code. Angles are in radians, counterclockwise. Points are drawing units.
//
// Threading: single-threaded. All calls come from the thread that attached to the application;
// only a WindowReading (host/window_reading.h) may be used from other threads.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/point.h"
#include "host/host_error.h"
#include "host/window_reading.h"

namespace korvelin::host {

// ActiveSpace values.
inline constexpr int kPaperSpace = 0;
inline constexpr int kModelSpace = 1;

// Select modes.
inline constexpr int kSelectWindow = 0;  // entities of the active space lying entirely inside
inline constexpr int kSelectAll = 5;     // all entities of the drawing that pass the filter

// Group code of an entity's layer in a selection filter.
inline constexpr std::int16_t kFilterLayer = 8;

// PlotType value that plots the layout's plot window.
inline constexpr int kPlotWindow = 4;

// A selection filter: the group codes and, at the same positions, the values they must have.
struct SelectionFilter {
  std::vector<std::int16_t> types;
  std::vector<std::string> values;
};

struct Point2 {
  double x = 0.0;
  double y = 0.0;
  friend bool operator==(const Point2&, const Point2&) = default;
};

class AcadHyperlink {
 public:
  virtual ~AcadHyperlink() = default;
  virtual std::string URL() const = 0;
};

class AcadHyperlinks {
 public:
  virtual ~AcadHyperlinks() = default;
  virtual int Count() const = 0;
  // Throws HostError for a position outside 0 .. Count() - 1.
  virtual std::shared_ptr<AcadHyperlink> Item(int index) const = 0;
};

// Any drawing entity (AcadObject and AcadEntity of the host).
class AcadEntity {
 public:
  virtual ~AcadEntity() = default;

  // The host's type name: "AcDbText", "AcDbMText", "AcDbBlockReference", "AcDbLine", ...
  virtual std::string ObjectName() const = 0;
  // The entity's text string, inline format codes included, as UTF-8. Bound by name: throws
  // HostError for an entity that has no text string.
  virtual std::string TextString() const = 0;
  virtual std::shared_ptr<AcadHyperlinks> Hyperlinks() const = 0;
  virtual void Rotate(const Point& basePoint, double rotationAngle) = 0;
  virtual void Update() = 0;
};

class AcadBlockReference : public virtual AcadEntity {
 public:
  virtual Point InsertionPoint() const = 0;
};

class AcadMText : public virtual AcadEntity {
 public:
  virtual void SetHeight(double height) = 0;
};

class AcadRasterImage : public virtual AcadEntity {
 public:
  virtual void SetImageWidth(double width) = 0;
  virtual void SetImageHeight(double height) = 0;
};

// A block that receives new entities: the model space or the paper space of a document.
class AcadBlock {
 public:
  virtual ~AcadBlock() = default;
  // Adds multi-line text attached at its top-left corner.
  virtual std::shared_ptr<AcadMText> AddMText(const Point& insertionPoint, double width,
                                              const std::string& text) = 0;
  // Adds a raster image whose lower-left corner is at the insertion point.
  virtual std::shared_ptr<AcadRasterImage> AddRaster(const std::string& imageFileName,
                                                     const Point& insertionPoint,
                                                     double scaleFactor, double rotationAngle) = 0;
};

class AcadSelectionSet {
 public:
  virtual ~AcadSelectionSet() = default;
  virtual std::string Name() const = 0;
  virtual int Count() const = 0;
  // Members in drawing order. Throws HostError outside 0 .. Count() - 1.
  virtual std::shared_ptr<AcadEntity> Item(int index) const = 0;
  virtual void Clear() = 0;
  // Adds the entities that `mode` selects. Points may be omitted (kSelectAll), the filter too.
  virtual void Select(int mode, const std::optional<Point>& point1,
                      const std::optional<Point>& point2,
                      const std::optional<SelectionFilter>& filter) = 0;
};

class AcadSelectionSets {
 public:
  virtual ~AcadSelectionSets() = default;
  virtual int Count() const = 0;
  // Throws HostError outside 0 .. Count() - 1.
  virtual std::shared_ptr<AcadSelectionSet> Item(int index) const = 0;
  // Throws HostError when no set has exactly that name.
  virtual std::shared_ptr<AcadSelectionSet> Item(const std::string& name) const = 0;
  // Throws HostError when a set of that name exists already.
  virtual std::shared_ptr<AcadSelectionSet> Add(const std::string& name) = 0;
};

class AcadLayout {
 public:
  virtual ~AcadLayout() = default;
  virtual void SetWindowToPlot(const Point2& lowerLeft, const Point2& upperRight) = 0;
  virtual std::string ConfigName() const = 0;
  virtual void SetConfigName(const std::string& name) = 0;
  virtual void SetPlotType(int plotType) = 0;
  virtual void RefreshPlotDeviceInfo() = 0;
};

class AcadPlot {
 public:
  virtual ~AcadPlot() = default;
  // Plots the active layout to the file with the layout's plotter configuration. Returns whether
  // it plotted; callers test the file instead.
  virtual bool PlotToFile(const std::string& plotFile) = 0;
};

class AcadDatabasePreferences {
 public:
  virtual ~AcadDatabasePreferences() = default;
  // The lineweight display and plot setting of the drawing.
  virtual void SetLineweight(int lineweight) = 0;
};

class AcadLayer {
 public:
  virtual ~AcadLayer() = default;
  virtual void SetLineweight(int lineweight) = 0;
};

class AcadLayers {
 public:
  virtual ~AcadLayers() = default;
  virtual int Count() const = 0;
  virtual std::shared_ptr<AcadLayer> Item(int index) const = 0;
};

class AcadDocument {
 public:
  virtual ~AcadDocument() = default;

  // Closes the drawing. With true it is saved first; false and nullopt (omitted) discard the
  // changes. A failed save throws HostError and leaves both the file and the document as they
  // were, still open.
  virtual void Close(std::optional<bool> saveChanges) = 0;
  virtual std::shared_ptr<AcadSelectionSets> SelectionSets() = 0;
  // The drawing's absolute path, extension included.
  virtual std::string FullName() const = 0;
  virtual int ActiveSpace() const = 0;
  virtual void SetActiveSpace(int space) = 0;
  virtual std::shared_ptr<AcadBlock> ModelSpace() = 0;
  virtual std::shared_ptr<AcadBlock> PaperSpace() = 0;
  virtual std::shared_ptr<AcadLayout> ActiveLayout() = 0;
  virtual std::shared_ptr<AcadPlot> Plot() = 0;
  virtual std::shared_ptr<AcadDatabasePreferences> Preferences() = 0;
  virtual std::shared_ptr<AcadLayers> Layers() = 0;

  // Not in the host's object model: a reading of the model space's windows that may run on other
  // threads (host/window_reading.h), valid while the document is open. Nothing, by default, for
  // a host that answers only on its own thread.
  virtual std::shared_ptr<const WindowReading> ConcurrentWindowReading() { return nullptr; }
};

class AcadDocuments {
 public:
  virtual ~AcadDocuments() = default;
  // Opens the drawing for writing. Throws HostError when it cannot be opened.
  virtual std::shared_ptr<AcadDocument> Open(const std::string& name) = 0;
};

class AcadApplication {
 public:
  virtual ~AcadApplication() = default;
  virtual std::shared_ptr<AcadDocuments> Documents() = 0;
  // Brings the whole of the active drawing into view.
  virtual void ZoomExtents() = 0;
};

}  // namespace korvelin::host
