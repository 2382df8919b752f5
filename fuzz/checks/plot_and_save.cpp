// The plot of a drawing and the save under failures, each under one check: what a fuzzed
// drawing plots to, and what a save that fails at any step leaves on disk.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "engine/drawing/drawing.h"
#include "engine/dxf/atomic_save.h"
#include "engine/dxf/dxf_error.h"
#include "engine/host/drawing_plot_source.h"
#include "engine/host/entity_tags.h"
#include "engine/plot/plot_error.h"
#include "engine/plot/plot_frontend.h"
#include "fuzz/checks/fuzz_checks.h"
#include "fuzz/checks/temp_folder.h"
#include "xml/document.h"

namespace korvelin::fuzz {

namespace {

namespace fs = std::filesystem;
using engine::drawing::Drawing;

// The names in `folder`, sorted.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The box of the model space's entities; a square at the origin when it has none.
engine::geometry::Box ModelExtents(const Drawing& drawing) {
  engine::geometry::Box box;
  for (engine::drawing::EntityId id : drawing.ModelSpace().entities)
    box.Extend(drawing.Extents(id));
  if (box.Empty() || !std::isfinite(box.minX) || !std::isfinite(box.maxX) ||
      !std::isfinite(box.minY) || !std::isfinite(box.maxY) || box.minX == box.maxX ||
      box.minY == box.maxY) {
    box = {};
    box.Extend(0.0, 0.0);
    box.Extend(100.0, 100.0);
  }
  return box;
}

// A SaveStage by number.
engine::dxf::SaveStage StageOf(unsigned n) {
  switch (n % 4) {
    case 0:
      return engine::dxf::SaveStage::kCreate;
    case 1:
      return engine::dxf::SaveStage::kWrite;
    case 2:
      return engine::dxf::SaveStage::kSync;
    default:
      return engine::dxf::SaveStage::kRename;
  }
}

// Removes the save hook and the named-file switch however the check ends.
struct SaveHookReset {
  ~SaveHookReset() {
    engine::dxf::SetSaveHookForTesting({});
    engine::dxf::UseNamedTemporaryFilesForTesting(false);
  }
};

}  // namespace

void CheckDxfPlot(std::string_view bytes) {
  std::unique_ptr<Drawing> drawing;
  engine::plot::LayoutSettings settings;
  try {
    drawing = Drawing::FromBytes(std::string(bytes), "input.dxf");
    const engine::geometry::Box window = ModelExtents(*drawing);
    settings.windowLowerLeft = {window.minX, window.minY};
    settings.windowUpperRight = {window.maxX, window.maxY};
    settings.lineweightDisplay = drawing->LineweightDisplay();
    settings.insertionUnits = drawing->InsertionUnits();
  } catch (const engine::dxf::DxfError&) {
    return;  // refused with a description: the reader's promise
  }
  TempFolder folder;
  const engine::DrawingPlotSource source(*drawing, engine::drawing::SpaceKind::kModel);
  settings.configName = std::string(engine::plot::kDwfPlotterConfig);
  settings.drawingName = "input.dxf";
  // Small enough for a fuzzer's pace; the bound is the same code at any size.
  settings.maxFileBytes = std::uint64_t{4} << 20;

  for (const char* name : {"plot.svg", "plot.dwf"}) {
    const fs::path path = folder.Path() / name;
    try {
      const engine::plot::PlotResult result = engine::plot::PlotToFile(source, settings, path);
      if (!result.written)
        throw CheckFailure(std::string(name) + ": not written: " + result.reason);
    } catch (const engine::plot::PlotError& error) {
      // Refused or stopped at a bound: with a reason, and nothing left behind.
      if (std::string(error.what()).empty()) throw CheckFailure("a plot failed without a reason");
      if (!Names(folder.Path()).empty()) {
        throw CheckFailure(std::string(name) +
                           ": a failed plot left a file: " + Names(folder.Path()).front());
      }
      continue;
    } catch (const engine::dxf::DxfError&) {
      if (!Names(folder.Path()).empty()) {
        throw CheckFailure(std::string(name) + ": a plot of a damaged entity left a file");
      }
      continue;  // an entity decoded only now is damaged
    }
    if (Names(folder.Path()) != std::vector<std::string>{name}) {
      throw CheckFailure(std::string(name) + ": a plot left files beside its own");
    }
    const std::string written = ReadFile(path);
    if (written.size() > settings.maxFileBytes) {
      throw CheckFailure(std::string(name) + ": the plot file is beyond its bound");
    }
    if (path.extension() == ".svg") {
      xml::Document svg;
      const xml::LoadResult read = svg.LoadXml(written);
      if (!read.ok) throw CheckFailure("the SVG plot is not well-formed XML: " + read.description);
    } else if (written.rfind("(DWF V06.00)PK", 0) != 0) {
      throw CheckFailure("the DWF plot does not start as a DWF 6 package");
    }
    fs::remove(path);
  }
}

void CheckSaveUnderFailures(std::string_view input) {
  if (input.empty()) return;
  // The first byte chooses the failing step, named temporary files and an edit before the save.
  const auto choice = static_cast<unsigned char>(input.front());
  const std::string_view bytes = input.substr(1);
  std::unique_ptr<Drawing> drawing;
  try {
    drawing = Drawing::FromBytes(std::string(bytes), "input.dxf");
  } catch (const engine::dxf::DxfError&) {
    return;
  }
  TempFolder folder;
  const fs::path path = folder.Path() / "drawing.dxf";
  WriteFile(path, bytes);
  // A temporary file that a killed save left behind.
  WriteFile(folder.Path() / ".drawing.dxf.saving-0badf00d", bytes.substr(0, bytes.size() / 2));
  const std::vector<std::string> before = Names(folder.Path());

  const bool edit = (choice & 8) != 0 && drawing->File().VersionNumber() >= 1015 &&
                    drawing->ModelSpaceRecordHandle() != 0;
  if (edit) {
    engine::AddedMText mtext;
    mtext.handle = drawing->NewHandle();
    mtext.owner = drawing->ModelSpaceRecordHandle();
    mtext.insertion = {10, 20, 0};
    mtext.width = 30;
    mtext.text = "saved under failures";
    try {
      drawing->AddEntity(engine::drawing::SpaceKind::kModel, engine::MTextTags(mtext));
    } catch (const engine::dxf::DxfError&) {
      return;
    }
  }

  const SaveHookReset reset;
  engine::dxf::UseNamedTemporaryFilesForTesting((choice & 4) != 0);
  const engine::dxf::SaveStage failing = StageOf(choice);
  engine::dxf::SetSaveHookForTesting([failing](engine::dxf::SaveStage stage) {
    if (stage == failing) throw std::runtime_error("injected failure");
  });
  try {
    drawing->Save(path);
    throw CheckFailure("a save whose step failed succeeded");
  } catch (const engine::dxf::DxfError& error) {
    const std::string what = error.what();
    if (ReadFile(path) != bytes) throw CheckFailure("a failed save changed the drawing");
    // An edit the writer cannot place is refused before the save starts.
    if (edit && what.find("injected failure") == std::string::npos) return;
    if (what.find(path.string()) == std::string::npos ||
        what.find("injected failure") == std::string::npos) {
      throw CheckFailure("a failed save does not name the drawing and the reason: " + what);
    }
  }
  const std::vector<std::string> after = Names(folder.Path());
  // A save that failed after clearing stale files may have taken the stale one; nothing else.
  if (after != before && after != std::vector<std::string>{"drawing.dxf"}) {
    throw CheckFailure("a failed save left a file beside the drawing: " +
                       (after.empty() ? std::string("none") : after.back()));
  }

  engine::dxf::SetSaveHookForTesting({});
  try {
    drawing->Save(path);
  } catch (const engine::dxf::DxfError& error) {
    // A drawing the writer cannot extend is refused; the failure was then nothing to do with
    // the injected one, and the drawing is still as it was.
    if (!edit) throw CheckFailure(std::string("an unchanged save failed: ") + error.what());
    if (ReadFile(path) != bytes) throw CheckFailure("a refused save changed the drawing");
    return;
  }
  if (Names(folder.Path()) != std::vector<std::string>{"drawing.dxf"}) {
    throw CheckFailure("a save left the temporary file of a killed one, or its own");
  }
  if (!edit && ReadFile(path) != bytes) {
    throw CheckFailure("an unchanged save after a failed one is not byte-identical");
  }
  if (edit) {
    try {
      Drawing::Open(path);
    } catch (const engine::dxf::DxfError& error) {
      throw CheckFailure(std::string("the save after a failed one does not load: ") + error.what());
    }
  }
}

}  // namespace korvelin::fuzz
