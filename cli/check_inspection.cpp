/*
 * Replays the component's reading of a drawing and notes the windows it queries. InspectDrawing
 * opens the drawing, wraps it in a RecordingDocument and hands each configured frame to
 * FrameReader, whose steps select text through the wrapper. A window selection calls the shared
 * WindowHandler, which asks WindowLabels, fed by the steps' events, which property or cell the
 * window belongs to. The values are read in a second pass, after the steps have ended and the
 * handler is cleared, so that pass is not recorded.
 */
#include "cli/check_inspection.h"

#include <functional>
#include <new>

#include "config/pick_config.h"
#include "core/failure.h"
#include "core/number.h"
#include "core/tolerant_step.h"
#include "engine/host/document_state.h"
#include "engine/host/engine_application.h"
#include "extract/detail_bar.h"
#include "extract/title_bar.h"
#include "extract/window_text.h"
#include "picker/frame_points.h"
#include "picker/picker.h"
#include "picker_state/picker_state.h"
#include "picker_state/selection_sets.h"
#include "platform/platform.h"

namespace korvelin::cli {
namespace {

using engine::geometry::Box;
using WindowHandler = std::function<void(const Point&, const Point&)>;

// A selection set that reports every window selection before making it.
class RecordingSelectionSet final : public host::AcadSelectionSet {
 public:
  // Takes a pointer to the handler rather than a copy, because FrameReader sets and clears the
  // function after the wrappers are built. The handler must outlive every wrapper that points to
  // it.
  RecordingSelectionSet(std::shared_ptr<host::AcadSelectionSet> inner, WindowHandler* onWindow)
      : inner_(std::move(inner)), onWindow_(onWindow) {}
  std::string Name() const override { return inner_->Name(); }
  int Count() const override { return inner_->Count(); }
  std::shared_ptr<host::AcadEntity> Item(int index) const override { return inner_->Item(index); }
  void Clear() override { inner_->Clear(); }
  void Select(int mode, const std::optional<Point>& point1, const std::optional<Point>& point2,
              const std::optional<host::SelectionFilter>& filter) override {
    // Other selection modes, and windows selected while no handler is set, pass through
    // unreported. The report comes before the selection, so a window is noted even when selecting
    // it throws.
    if (mode == host::kSelectWindow && point1 && point2 && *onWindow_) {
      (*onWindow_)(*point1, *point2);
    }
    inner_->Select(mode, point1, point2, filter);
  }

 private:
  std::shared_ptr<host::AcadSelectionSet> inner_;
  WindowHandler* onWindow_;
};

// Wraps each set it hands out, whether found by index, found by name or newly added. A set handed
// out bare would let its windows go unrecorded.
class RecordingSelectionSets final : public host::AcadSelectionSets {
 public:
  RecordingSelectionSets(std::shared_ptr<host::AcadSelectionSets> inner, WindowHandler* onWindow)
      : inner_(std::move(inner)), onWindow_(onWindow) {}
  int Count() const override { return inner_->Count(); }
  std::shared_ptr<host::AcadSelectionSet> Item(int index) const override {
    return Wrap(inner_->Item(index));
  }
  std::shared_ptr<host::AcadSelectionSet> Item(const std::string& name) const override {
    return Wrap(inner_->Item(name));
  }
  std::shared_ptr<host::AcadSelectionSet> Add(const std::string& name) override {
    return Wrap(inner_->Add(name));
  }

 private:
  // Makes a new wrapper on each call. Wrappers keep nothing but the two pointers, so two of them
  // around the same set behave alike.
  std::shared_ptr<host::AcadSelectionSet> Wrap(std::shared_ptr<host::AcadSelectionSet> set) const {
    return std::make_shared<RecordingSelectionSet>(std::move(set), onWindow_);
  }
  std::shared_ptr<host::AcadSelectionSets> inner_;
  WindowHandler* onWindow_;
};

// The open drawing as the component's steps see it, with its window selections reported.
class RecordingDocument final : public host::AcadDocument {
 public:
  RecordingDocument(std::shared_ptr<host::AcadDocument> inner, WindowHandler* onWindow)
      : inner_(std::move(inner)), onWindow_(onWindow) {}
  void Close(std::optional<bool> saveChanges) override { inner_->Close(saveChanges); }
  // The one member that does more than forward: the steps reach their selection sets through here,
  // and so through the recording wrappers.
  std::shared_ptr<host::AcadSelectionSets> SelectionSets() override {
    return std::make_shared<RecordingSelectionSets>(inner_->SelectionSets(), onWindow_);
  }
  std::string FullName() const override { return inner_->FullName(); }
  int ActiveSpace() const override { return inner_->ActiveSpace(); }
  void SetActiveSpace(int space) override { inner_->SetActiveSpace(space); }
  std::shared_ptr<host::AcadBlock> ModelSpace() override { return inner_->ModelSpace(); }
  std::shared_ptr<host::AcadBlock> PaperSpace() override { return inner_->PaperSpace(); }
  std::shared_ptr<host::AcadLayout> ActiveLayout() override { return inner_->ActiveLayout(); }
  std::shared_ptr<host::AcadPlot> Plot() override { return inner_->Plot(); }
  std::shared_ptr<host::AcadDatabasePreferences> Preferences() override {
    return inner_->Preferences();
  }
  std::shared_ptr<host::AcadLayers> Layers() override { return inner_->Layers(); }

 private:
  std::shared_ptr<host::AcadDocument> inner_;
  WindowHandler* onWindow_;
};

// Which window the steps are reading, as their events tell: the title bar's property after
// OnBeginPick and each OnPick, the parts-list block after OnBeginPickDetail and each
// OnPickDetail.
class WindowLabels final : public picker::PickerEvents {
 public:
  enum class Step { kNone, kTitleBar, kDetailBar };

  void OnBeginPick(std::int32_t) override {
    step = Step::kTitleBar;
    property = 1;
  }
  // The event comes when a point is done, so the label moves on to the next one: after OnPick for
  // point 1, the next window is property 2.
  void OnPick(std::int32_t, std::int32_t point) override { property = point + 1; }
  void OnEndPick(const xml::Element&) override { step = Step::kNone; }
  void OnBeginPickDetail(std::int32_t) override {
    step = Step::kDetailBar;
    block = 1;
    cellsInBlock = 0;
  }
  void OnPickDetail(std::int32_t, std::int32_t) override {
    ++block;
    // Cells are counted per block, so the row number worked out from the count starts again at 1.
    cellsInBlock = 0;
  }
  void OnEndPickDetail(const xml::Element&) override { step = Step::kNone; }

  Step step = Step::kNone;
  int property = 0;
  int block = 0;
  // Raised by the handler in FrameReader::Read for each cell window; the events only reset it.
  int cellsInBlock = 0;
};

// The attribute's value, or nothing when it is absent or the node cannot be asked for it. An empty
// value still counts as present.
std::optional<std::string> Attribute(const xml::Node& node, const char* name) {
  std::optional<std::string> value;
  TolerantStep([&] { value = node.GetAttribute(name); });
  return value;
}

// The name and 1-based position of every column that takes part in a row: the reading queries a
// cell only for a column with a "Name".
std::vector<std::pair<std::string, int>> NamedColumns(const xml::Element& templateEle) {
  std::vector<std::pair<std::string, int>> columns;
  if (!templateEle) return columns;
  int position = 0;
  for (const xml::Node& column : templateEle.ChildNodes()) {
    // Counted before the name is looked at, so the position is the place among all child nodes.
    // With three columns of which the second has no "Name", the result holds positions 1 and 3.
    ++position;
    if (auto name = Attribute(column, "Name")) columns.emplace_back(*name, position);
  }
  return columns;
}

// The corners may come in any order: (10,5) and (2,8) give x 2 to 10 and y 5 to 8.
Box WindowBox(const Point& a, const Point& b) {
  Box box;
  box.Extend(a.x, a.y);
  box.Extend(b.x, b.y);
  return box;
}

// The texts of the drawing's selection space that meet `box`, split into those the window takes
// (inside, edges included) and those it cuts through. Texts on frozen or off layers are left out,
// as the window selection leaves them out.
void FindTexts(engine::DocumentState& document, const Box& box, CheckedWindow& window) {
  const engine::drawing::Drawing& drawing = document.Live("check");
  const auto space =
      drawing.TileMode() ? engine::drawing::SpaceKind::kModel : engine::drawing::SpaceKind::kPaper;
  for (const auto id : document.Index(space).Intersecting(box.minX, box.minY, box.maxX, box.maxY)) {
    const std::string type = drawing.EntityType(id);
    if (type != "TEXT" && type != "MTEXT") continue;
    const engine::drawing::Layer* layer = drawing.FindLayer(drawing.EntityLayer(id));
    // An entity whose layer is not found is kept; only a known layer that is frozen or off hides
    // its text.
    if (layer && (layer->frozen || layer->off)) continue;
    const engine::drawing::Entity& entity = drawing.GetEntity(id);
    CheckedText text{entity.handle, entity.text, drawing.Extents(id)};
    (box.Contains(text.box) ? window.taken : window.cut).push_back(std::move(text));
  }
}

// Reads one frame as the frame scan would, recording each window in `frame`.
class FrameReader {
 public:
  FrameReader(picker::PickerState& state, engine::DocumentState& document, WindowLabels& labels,
              WindowHandler& onWindow)
      : state_(state), document_(document), labels_(labels), onWindow_(onWindow) {}

  void Read(const host::AcadBlockReference& reference, const xml::Element& frameEle,
            CheckedFrame& frame) {
    // A missing "Size" is no failure: the type stays empty and the reading goes on.
    frame.type = Attribute(frameEle, "Size").value_or("");
    frame.insertion = reference.InsertionPoint();
    const auto titleBarName = Attribute(frameEle, "TitleBar");
    const auto templateName = Attribute(frameEle, "DetailBarTemplate");
    // Without either name there is nothing to look up, so the frame ends here with one failure and
    // no windows. When both are missing, the message names "TitleBar".
    if (!titleBarName || !templateName) {
      frame.failures.push_back(std::string("the frame configuration has no \"") +
                               (titleBarName ? "DetailBarTemplate" : "TitleBar") + "\" attribute");
      return;
    }
    frame.titleBar = *titleBarName;
    frame.detailBarTemplate = *templateName;
    // Either element may come back empty when the name is not configured, which is why
    // NamedColumns and the sign boxes test for it.
    const xml::Element titleBarEle = state_.pickCfg->GetTitleBar(*titleBarName);
    const xml::Element templateEle = state_.pickCfg->GetDetailBarTemplate(*templateName);

    picker::FramePoints points;
    try {
      points = picker::ComputeFramePoints(frame.insertion, frameEle, titleBarEle);
    } catch (const std::exception& error) {
      frame.failures.push_back(std::string("frame points: ") + error.what());
      return;
    }
    frame.cornerPoint = points.cornerPoint;
    frame.frameBox = WindowBox(points.topLeftPoint, points.bottomRightPoint);

    host::AcadDocument& drawing = state_.Doc();
    // The space is put back at the end of this method, after the second reading and the sign
    // boxes, so those see the drawing in the same space as the recorded steps.
    const int savedSpace = drawing.ActiveSpace();
    drawing.SetActiveSpace(host::kModelSpace);

    const auto columns = NamedColumns(templateEle);
    // Captures locals and `frame` by reference, so it is valid only during this call and has to be
    // cleared before the method returns.
    onWindow_ = [&](const Point& a, const Point& b) {
      CheckedWindow window;
      window.box = WindowBox(a, b);
      if (labels_.step == WindowLabels::Step::kTitleBar) {
        window.kind = WindowKind::kTitleBarProperty;
        window.position = labels_.property;
        window.name = PropertyName(titleBarEle, labels_.property);
      } else if (labels_.step == WindowLabels::Step::kDetailBar && !columns.empty()) {
        // The cells of a block arrive row by row, one per named column. With 3 named columns, cell
        // 4 (counted from 0) is column 4 % 3 = 1, the second one, in row 4 / 3 + 1 = 2.
        const int cell = labels_.cellsInBlock++;
        const auto& column = columns[static_cast<std::size_t>(cell) % columns.size()];
        window.kind = WindowKind::kDetailCell;
        window.name = column.first;
        window.position = column.second;
        window.block = labels_.block;
        window.row = cell / static_cast<int>(columns.size()) + 1;
        // The row is tested after the cell is counted, so the count stays right while nothing is
        // stored. With 3 columns, cells from number 600 on belong to row 201 and beyond and only
        // raise hiddenCells.
        if (window.row > kMaxShownRows) {
          ++frame.hiddenCells;
          return;
        }
      } else {
        // A window outside both steps, or a parts-list window when no column has a name, is
        // dropped. The test for empty columns also keeps the division above from dividing by zero.
        return;
      }
      frame.windows.push_back(std::move(window));
    };

    // Gives the steps an element to write their results to. It is not attached to the result
    // document here, and this method does not read it back.
    xml::Element pick = state_.ResultDoc().CreateElement("Pick");
    RunStep(frame, "title bar",
            [&] { extract::PickTitleBar(state_, titleBarEle, points.cornerPoint, pick); });
    RunStep(frame, "parts list", [&] {
      extract::PickDetailBars(state_, frameEle, templateEle, points.cornerPoint, pick);
    });
    // Must come before the loop below: ReadWindow selects the same windows through the recording
    // document, and a live handler would add to frame.windows while the loop walks it.
    onWindow_ = nullptr;
    labels_.step = WindowLabels::Step::kNone;

    for (CheckedWindow& window : frame.windows) ReadWindow(window);
    // Added after the loop, so sign boxes never go through ReadWindow and keep an empty value.
    if (titleBarEle) AddSignBoxes(titleBarEle, points.cornerPoint, frame);
    if (drawing.ActiveSpace() != savedSpace) drawing.SetActiveSpace(savedSpace);
  }

 private:
  // Runs one step and turns its failure into an entry of frame.failures, so a title bar that fails
  // does not keep the parts list from being read. The error fields are cleared first because both
  // steps share them. Running out of memory is passed on, not recorded.
  template <typename Fn>
  void RunStep(CheckedFrame& frame, const char* step, Fn&& fn) {
    state_.HasErr = false;
    state_.ErrDescription.clear();
    try {
      fn();
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const SystemError& error) {
      // Reaching the limit leaves two traces, the block here and the message below, and the lint
      // reports both. The label still holds the block that was being read when the step threw.
      if (error.kind() == SystemError::Kind::kLimitReached) {
        frame.endlessBlocks.push_back(labels_.block);
      }
      frame.failures.push_back(std::string(step) + ": " + error.what());
    } catch (const std::exception& error) {
      // A refused append carries the recorded failure's description.
      frame.failures.push_back(std::string(step) + ": " + error.what());
    }
  }

  static std::string PropertyName(const xml::Element& titleBarEle, int position) {
    std::string name;
    TolerantStep([&] {
      const xml::Element props = titleBarEle.SelectSingleNode("Props");
      // A position below 1 would wrap round to a huge index once converted to an unsigned type.
      if (!props || position < 1) return;
      name = Attribute(props.ChildAt(static_cast<std::size_t>(position - 1)), "Name").value_or("");
    });
    return name;
  }

  // The value the window text gives for the window, read again as the step read it.
  void ReadWindow(CheckedWindow& window) {
    // Rebuilds the window as its upper left and lower right corners, since the box no longer tells
    // which corners the step passed.
    const Point a{window.box.minX, window.box.maxY, 0.0};
    const Point b{window.box.maxX, window.box.minY, 0.0};
    try {
      window.value = extract::GetTextInWindow(state_, a, b);
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& error) {
      window.failure = error.what();
    }
    // Runs even when the value could not be read, so the texts around a failed window are still
    // recorded.
    FindTexts(document_, window.box, window);
  }

  // The title bar's sign boxes, measured from the corner as the sign step measures them.
  void AddSignBoxes(const xml::Element& titleBarEle, const Point& corner, CheckedFrame& frame) {
    const xml::Element signs = titleBarEle.SelectSingleNode("Signs");
    if (!signs) return;
    int position = 0;
    for (const xml::Node& sign : signs.ChildNodes()) {
      // Nodes that are not elements take a position too, as they do where the lint looks up the
      // line by this number.
      ++position;
      if (!sign.IsElement()) continue;
      CheckedWindow window;
      window.kind = WindowKind::kSignBox;
      window.position = position;
      window.name = Attribute(sign, "Key").value_or("");
      try {
        // Left and Right are subtracted and Top and Bottom added: for a corner at (100,0), Left
        // 60, Right 40, Top 20 and Bottom 10 give x 40 to 60 and y 10 to 20. A value that does not
        // convert throws and becomes the window's failure.
        const Point a{corner.x - ToDouble(Attribute(sign, "Left"), "\"Left\""),
                      corner.y + ToDouble(Attribute(sign, "Top"), "\"Top\""), 0.0};
        const Point b{corner.x - ToDouble(Attribute(sign, "Right"), "\"Right\""),
                      corner.y + ToDouble(Attribute(sign, "Bottom"), "\"Bottom\""), 0.0};
        window.box = WindowBox(a, b);
      } catch (const std::bad_alloc&) {
        throw;
      } catch (const std::exception& error) {
        window.failure = error.what();
      }
      // A box with a bad edge was never set, so it is not searched, but the window is still listed
      // with its failure.
      if (window.failure.empty()) FindTexts(document_, window.box, window);
      frame.windows.push_back(std::move(window));
    }
  }

  picker::PickerState& state_;
  engine::DocumentState& document_;
  WindowLabels& labels_;
  WindowHandler& onWindow_;
};

}  // namespace

std::string ComponentConfigPath(const std::string& configFile) {
  // Only the space character counts as blank; a name holding a tab, for instance, is returned
  // unchanged.
  if (configFile.find_first_not_of(' ') != std::string::npos) return configFile;
  platform::Platform& os = platform::Current();
  return os.ModuleDirectory() + os.PathSeparator() + picker::kDefaultConfigFileName;
}

Inspection::Inspection() = default;
Inspection::~Inspection() {
  // Moving leaves this pointer null in the source object, so a moved-from inspection closes
  // nothing and the drawing is closed by its last holder. The catch is needed because an exception
  // leaving a destructor would end the program.
  if (hostDocument) {
    try {
      hostDocument->Close(false);
    } catch (...) {
      // Nothing was changed that could be lost.
    }
  }
}
Inspection::Inspection(Inspection&&) noexcept = default;
Inspection& Inspection::operator=(Inspection&&) noexcept = default;

Inspection InspectDrawing(const std::string& drawingPath, const std::string& configFile) {
  Inspection inspection;
  inspection.application = engine::EngineApplication::Create();
  // Stored in the inspection at once, so that if a later step throws, the destructor closes the
  // drawing. The matching DocumentState is taken from the end of the list right after opening.
  inspection.hostDocument = inspection.application->Documents()->Open(drawingPath);
  inspection.document = inspection.application->OpenDocuments().back();
  inspection.drawing = inspection.hostDocument->FullName();

  // Declared before `state`, whose document wrapper points to it, so that it is destroyed after
  // the wrapper.
  WindowHandler onWindow;
  auto labels = std::make_shared<WindowLabels>();
  picker::PickerState state;
  state.acadApp = inspection.application;
  state.acadDoc = std::make_shared<RecordingDocument>(inspection.hostDocument, &onWindow);
  state.events.Advise(labels);
  state.pickCfg = std::make_shared<config::PickConfig>();
  inspection.configPath = ComponentConfigPath(configFile);
  state.pickCfg->Init(inspection.configPath);
  const xml::LoadResult* load = state.pickCfg->LastLoad();
  inspection.configLoaded = load && load->ok;
  // A configuration that failed to load does not stop the inspection; the reason is kept and the
  // frames are still looked for.
  if (!inspection.configLoaded) {
    inspection.configFailure = load ? load->description : "not read";
  }
  xml::Document resultDoc;
  resultDoc.LoadXml("<PickResult/>");
  state.xmlResultDoc = resultDoc;
  state.xmlResultEle = resultDoc.DocumentElement();

  // No handler is set yet, so this selection is not recorded.
  const auto frames = picker::SelectByLayer(state, picker::kFrameSelectionSet, std::nullopt,
                                            std::nullopt, picker::kFrameLayer);
  if (!frames)
    throw host::HostError("the frame layer could not be selected: " + state.ErrDescription);
  FrameReader reader(state, *inspection.document, *labels, onWindow);
  const int count = frames->Count();
  for (int i = 0; i < count; ++i) {
    const auto entity = frames->Item(i);
    const auto reference = std::dynamic_pointer_cast<host::AcadBlockReference>(entity);
    // Entities of other kinds on the frame layer are skipped without a trace; only block
    // references can end up in passedOver.
    if (!reference || entity->ObjectName() != picker::kBlockReferenceType) continue;
    PassedOverFrame passed;
    passed.insertion = reference->InsertionPoint();
    xml::Element frameEle;
    // A hyperlink that cannot be read leaves the frame passed over, as the run does.
    TolerantStep([&] {
      const auto links = entity->Hyperlinks();
      // Only the first hyperlink counts. The flag is set before the URL is read, so a link that
      // fails to give its URL still shows as present, with an empty name.
      if (links->Count() > 0) {
        passed.hasHyperlink = true;
        passed.hyperlink = links->Item(0)->URL();
        frameEle = state.pickCfg->GetFrame(passed.hyperlink);
      }
    });
    if (!frameEle) {
      inspection.passedOver.push_back(std::move(passed));
      continue;
    }
    CheckedFrame frame;
    frame.name = passed.hyperlink;
    reader.Read(*reference, frameEle, frame);
    inspection.frames.push_back(std::move(frame));
  }
  return inspection;
}

}  // namespace korvelin::cli
