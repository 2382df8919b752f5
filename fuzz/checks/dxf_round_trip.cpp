// The DXF reader and the lossless writer under one check: load, unchanged save, edited save,
// reload.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/drawing/drawing.h"
#include "engine/dxf/dxf_error.h"
#include "engine/dxf/lossless_writer.h"
#include "engine/dxf/structure.h"
#include "engine/host/entity_tags.h"
#include "fuzz/checks/entity_snapshot.h"
#include "fuzz/checks/fuzz_checks.h"
#include "fuzz/checks/temp_folder.h"

namespace korvelin::fuzz {

namespace {

using engine::drawing::Drawing;

constexpr const char* kAddedText = "round trip {\\fArial;\\Pline}";

// The first difference between two snapshots, for the failure's description.
std::string FirstDifference(const std::vector<EntityFacts>& expected,
                            const std::vector<EntityFacts>& actual) {
  std::string what = "expected " + std::to_string(expected.size()) + " entities, read " +
                     std::to_string(actual.size());
  const std::size_t n = std::min(expected.size(), actual.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (expected[i] != actual[i]) {
      what += "; first difference: handle " + std::to_string(expected[i].handle) + " " +
              expected[i].type + " on " + expected[i].layer + " \"" + expected[i].text +
              "\" became handle " + std::to_string(actual[i].handle) + " " + actual[i].type +
              " on " + actual[i].layer + " \"" + actual[i].text + "\"";
      break;
    }
  }
  return what;
}

}  // namespace

void CheckDxfRoundTrip(std::string_view bytes) {
  std::unique_ptr<Drawing> drawing;
  try {
    drawing = Drawing::FromBytes(std::string(bytes), "input.dxf");
  } catch (const engine::dxf::DxfError&) {
    return;  // refused with a description: the reader's promise
  }
  if (engine::dxf::PatchSet{}.Render(drawing->File()) != bytes) {
    throw CheckFailure("rendering without patches changed the bytes");
  }
  TempFolder folder;
  const std::filesystem::path unchanged = folder.Path() / "unchanged.dxf";
  drawing->Save(unchanged);
  const std::string saved = ReadFile(unchanged);
  if (saved != bytes) {
    throw CheckFailure("an unchanged save is not byte-identical");
  }

  // Entities are decoded when first asked for; a damaged one is refused then.
  std::vector<EntityFacts> loaded;
  try {
    loaded = Snapshot(*drawing);
  } catch (const engine::dxf::DxfError&) {
    return;
  }

  // An edit as the sign pass makes it: a multi-line text at the end of model space.
  if (drawing->File().VersionNumber() < 1015 || drawing->ModelSpaceRecordHandle() == 0) return;
  engine::AddedMText mtext;
  mtext.handle = drawing->NewHandle();
  mtext.owner = drawing->ModelSpaceRecordHandle();
  mtext.insertion = {10, 20, 0};
  mtext.width = 30;
  mtext.text = kAddedText;
  const std::filesystem::path edited = folder.Path() / "edited.dxf";
  try {
    drawing->AddEntity(engine::drawing::SpaceKind::kModel, engine::MTextTags(mtext));
    drawing->Save(edited);
  } catch (const engine::dxf::DxfError&) {
    return;  // a file the writer cannot extend, refused with a description
  }
  std::vector<EntityFacts> expected = loaded;
  expected.push_back({mtext.handle, "MTEXT", mtext.layer, kAddedText});
  std::sort(expected.begin(), expected.end());

  std::unique_ptr<Drawing> reloaded;
  try {
    reloaded = Drawing::Open(edited);
  } catch (const engine::dxf::DxfError& error) {
    throw CheckFailure(std::string("the edited save does not load again: ") + error.what());
  }
  const std::vector<EntityFacts> read = Snapshot(*reloaded);
  if (read != expected) {
    throw CheckFailure("the edited save reads back differently: " +
                       FirstDifference(expected, read));
  }
}

}  // namespace korvelin::fuzz
