// What a run would read from one drawing, window by window: the frames on the frame layer, and
// for each configured frame every title-bar window, every parts-list cell of the rows read and
// every sign box, with the value the window picks and the texts it takes or cuts through.
//
// The inspection drives the component's own steps (the frame points, the title-bar and
// parts-list readings, the window text) over the drawing opened by the embedded host, and
// records each window they query, so that it shows what a run would pick, not a second opinion
// of it. It never saves: the drawing is closed without its changes. It is not the lint (which
// judges the configuration, check_lint.h) nor the picture (check_picture.h). Single-threaded.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/point.h"
#include "engine/geometry/shapes.h"
#include "host/acad_objects.h"

namespace korvelin::engine {
class EngineApplication;
class DocumentState;
}  // namespace korvelin::engine

namespace korvelin::cli {

// A text of the drawing near a window.
struct CheckedText {
  std::uint64_t handle = 0;
  std::string text;  // as the window text would take it (format codes kept)
  engine::geometry::Box box;
};

enum class WindowKind { kTitleBarProperty, kDetailCell, kSignBox };

struct CheckedWindow {
  WindowKind kind = WindowKind::kTitleBarProperty;
  std::string name;  // the property or column name, or the sign box's Key
  int position = 0;  // 1-based position of the property, column or sign box in its list
  int block = 0;     // parts-list cells: 1-based block and row
  int row = 0;
  engine::geometry::Box box;
  std::optional<std::string> value;  // what the window picks; nothing for sign boxes
  std::string failure;               // why the window text could not be read
  std::vector<CheckedText> taken;    // lying inside, edges included
  std::vector<CheckedText> cut;      // partly inside: not taken
};

struct CheckedFrame {
  std::string name;  // the frame's hyperlink
  std::string type;  // "Size" of its configuration
  std::string titleBar;
  std::string detailBarTemplate;
  Point insertion;
  Point cornerPoint;
  engine::geometry::Box frameBox;  // the frame's own corners
  std::vector<CheckedWindow> windows;
  // Failures that make a run yield nothing for this frame, each naming the step.
  std::vector<std::string> failures;
  // Blocks whose rows never ended within the row limit.
  std::vector<int> endlessBlocks;
  // Parts-list cells read but not kept, beyond kMaxShownRows rows of a block.
  long long hiddenCells = 0;
};

// The rows of one parts-list block that an inspection keeps: enough for any sheet, and a block
// that never ends (thousands of rows) stays quick to show.
inline constexpr int kMaxShownRows = 200;

// A block reference on the frame layer that a run passes over.
struct PassedOverFrame {
  std::string hyperlink;  // empty when it has none
  Point insertion;
  bool hasHyperlink = false;
};

struct Inspection {
  std::string drawing;     // the drawing's absolute name
  std::string configPath;  // the configuration read
  bool configLoaded = false;
  std::string configFailure;  // why it could not be loaded
  std::vector<CheckedFrame> frames;
  std::vector<PassedOverFrame> passedOver;
  // The open drawing, for the pictures; closed without saving when the inspection is destroyed.
  std::shared_ptr<engine::EngineApplication> application;
  std::shared_ptr<engine::DocumentState> document;
  std::shared_ptr<host::AcadDocument> hostDocument;

  Inspection();
  ~Inspection();
  Inspection(Inspection&&) noexcept;
  Inspection& operator=(Inspection&&) noexcept;
};

// The configuration a run reads for `configFile`: the component's default file in its own
// directory when the name holds nothing but spaces, else the name unchanged.
std::string ComponentConfigPath(const std::string& configFile);

// Inspects `drawing` with the configuration `configFile` ("" or blanks: the component's
// default). Throws HostError naming the file when the drawing cannot be opened; every other
// failure is kept in the inspection.
Inspection InspectDrawing(const std::string& drawing, const std::string& configFile);

}  // namespace korvelin::cli
