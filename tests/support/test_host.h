// A programmable host for the component's logic tests.
//
// It implements the host interface in memory: scripted drawings with entities of any object
// name, text, hyperlinks, insertion points, layers, spaces and boxes; named selection sets whose
// window selection takes the entities whose box lies inside the window (edges included) in the
// active space; records of every entity the component adds; and layout, plot, preference and layer
// settings. Every call is written to a call log ("Class.Member(args)"), and any call can be made to
// fail with a HostError by naming it in the fault plan. Single-threaded, like the real host.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/acad_objects.h"

namespace korvelin::testing {

// Calls made on the host, in order, as "Class.Member(args)".
class CallLog {
 public:
  void Add(std::string call) { calls_.push_back(std::move(call)); }
  const std::vector<std::string>& Calls() const { return calls_; }
  // The calls that start with `prefix`.
  std::vector<std::string> Matching(const std::string& prefix) const;
  std::size_t Count(const std::string& prefix) const { return Matching(prefix).size(); }
  void Clear() { calls_.clear(); }

 private:
  std::vector<std::string> calls_;
};

// Failures to inject: a call named "Class.Member" throws HostError(message) from its `skip`+1-th
// occurrence on, `times` times (-1 = every time).
class FaultPlan {
 public:
  void Fail(const std::string& call, std::string message = {}, int skip = 0, int times = -1);
  void Clear() { faults_.clear(); }
  // Throws when the call is due to fail.
  void Check(const std::string& call);

 private:
  struct Fault {
    std::string message;
    int skip = 0;
    int times = -1;
  };
  std::map<std::string, Fault> faults_;
};

struct TestEntity {
  std::string objectName = "AcDbLine";
  std::string layer = "0";
  std::optional<std::string> text;                // TextString; nullopt = the entity has none
  std::vector<std::string> hyperlinks;            // URLs in order
  Point insertionPoint;                           // only block references expose it
  int space = host::kModelSpace;                  // kModelSpace or kPaperSpace
  double minX = 0, minY = 0, maxX = 0, maxY = 0;  // the entity's box, for window selection

  // What the component did to an entity it added.
  std::string addedBy;  // "AddMText" or "AddRaster"
  Point addedInsertion;
  double addedWidth = 0.0;       // AddMText width
  std::string addedFile;         // AddRaster image file
  double addedScale = 0.0;       // AddRaster scale
  double addedRotation = 0.0;    // AddRaster rotation (radians)
  std::optional<double> height;  // SetHeight
  std::optional<double> imageWidth;
  std::optional<double> imageHeight;
  std::vector<std::pair<Point, double>> rotations;  // Rotate calls
  int updates = 0;
};

// Builds an entity lying in the box (x1, y1)-(x2, y2).
TestEntity Text(const std::string& text, double x1, double y1, double x2, double y2);
TestEntity MText(const std::string& text, double x1, double y1, double x2, double y2);
TestEntity Frame(const std::string& url, Point insertion);

struct TestDrawing {
  std::string fullName;
  std::vector<std::shared_ptr<TestEntity>> entities;  // drawing order
  int activeSpace = host::kModelSpace;
  std::vector<std::string> layers{"0", "ZERVIK_FRAME_LAYER"};
  std::map<std::string, int> layerLineweights;
  std::optional<int> preferencesLineweight;
  // Active layout plot settings.
  std::optional<host::Point2> plotLowerLeft, plotUpperRight;
  std::string configName = "None";
  std::optional<int> plotType;
  std::vector<std::string> plotFiles;                // PlotToFile calls
  bool plotWritesFile = true;                        // PlotToFile calls the plot hook
  std::function<void(const std::string&)> plotHook;  // e.g. creates the file

  bool open = false;
  bool saved = false;
  std::vector<std::string> selectionSetNames;  // sets present when the drawing opens
  // Whether the document hands out a window reading for other threads; its readings are not in
  // the call log (it is off the host's thread), only counted.
  bool concurrentWindowReading = false;
  // Whether that reading says it is safe beside the host's thread reading the drawing: it reads
  // only the scripted entities, which nothing but a script changes.
  bool readingBesideHost = false;
  // Runs at the start of each of that reading's calls, on its thread (e.g. a delay); the calls
  // under way are counted.
  std::function<void()> duringConcurrentReading;
  std::shared_ptr<std::atomic<int>> concurrentReadingsUnderWay =
      std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> concurrentReadings = std::make_shared<std::atomic<int>>(0);

  std::shared_ptr<TestEntity> Add(TestEntity entity);
};

class TestHost {
 public:
  TestHost();

  // A drawing that Documents.Open(path) can open.
  TestDrawing& AddDrawing(const std::string& path);
  TestDrawing& Drawing(const std::string& path);

  std::shared_ptr<host::AcadApplication> Application() const { return application_; }
  CallLog& Log();
  FaultPlan& Faults();

  // Everything the component's objects share.
  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  std::shared_ptr<host::AcadApplication> application_;
};

}  // namespace korvelin::testing
