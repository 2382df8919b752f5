// The run checks: one Picker run on the embedded host over a fresh copy of the seed drawing.
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/drawing/drawing.h"
#include "engine/dxf/dxf_error.h"
#include "engine/host/engine_application.h"
#include "fuzz/checks/entity_snapshot.h"
#include "fuzz/checks/fuzz_checks.h"
#include "fuzz/checks/temp_folder.h"
#include "host/running_instances.h"
#include "picker/picker.h"
#include "picker_state/picker_events.h"
#include "xml/document.h"

namespace korvelin::fuzz {

namespace {

using engine::drawing::Drawing;

// Hands the same sign string back from every OnBeginSign.
class SignStringSink : public picker::PickerEvents {
 public:
  explicit SignStringSink(std::string signString) : signString_(std::move(signString)) {}
  void OnBeginSign(std::int32_t /*count*/, std::string& newSignString) override {
    newSignString = signString_;
  }

 private:
  std::string signString_;
};

struct RunInputs {
  std::string config;
  std::string signXml;
  std::string signString;
};

const std::string& SeedFile(const char* name) {
  // The seed files are read once per process; the inputs vary, the seeds do not.
  static std::map<std::string, std::string> cache;
  auto found = cache.find(name);
  if (found == cache.end()) found = cache.emplace(name, ReadFile(SeedFolder() / name)).first;
  return found->second;
}

const std::string& SeedSignList() {
  static const std::string signs =
      "<Signs><Sign Key=\"Designer\" Value=\"signature.png\" PropName=\"Designer\""
      " PropTitle=\"Designed by\" PropValue=\"A. Novak\"/><Sign Key=\"Checker\""
      " Value=\"B. Hale\" PropValue=\"B. Hale\" PropName=\"Checker\"/></Signs>";
  return signs;
}

// Entities the sign pass may add to the drawing.
bool IsSignEntity(const EntityFacts& facts) {
  return facts.type == "MTEXT" || facts.type == "IMAGE";
}

void CheckRun(const RunInputs& inputs) {
  TempFolder folder;
  const std::filesystem::path drawingPath = folder.Path() / "frame.dxf";
  const std::filesystem::path configPath = folder.Path() / "PickConfig.xml";
  const std::string& seedDrawing = SeedFile("frame.dxf");
  WriteFile(drawingPath, seedDrawing);
  WriteFile(folder.Path() / "signature.png", SeedFile("signature.png"));
  WriteFile(configPath, inputs.config);

  auto application = engine::EngineApplication::Create();
  host::ScopedRegistration registration(host::kApplicationProgId, application);
  {
    picker::Picker picker;
    picker.Advise(std::make_shared<SignStringSink>(inputs.signString));
    // Closing without saving is the only failure the run hands to its caller, and the embedded
    // host cannot fail it; anything thrown here is a broken promise.
    std::optional<xml::Document> result;
    try {
      result = picker.Excute(drawingPath.string(), configPath.string(), true, true, false,
                             inputs.signXml);
    } catch (const std::exception& error) {
      throw CheckFailure(std::string("Excute threw: ") + error.what());
    }
    if (!result) {
      throw CheckFailure("the run returned no result: " + picker.ErrDescription());
    }
    const std::string text = picker.GetResult();
    xml::Document reread;
    if (!reread.LoadXml(text).ok || !reread.DocumentElement() ||
        reread.DocumentElement().Name() != "PickResult") {
      throw CheckFailure("the result does not read back as a PickResult document: " + text);
    }
  }

  // The signed drawing must load and keep every entity it had; only signs may be new.
  std::unique_ptr<Drawing> saved;
  try {
    saved = Drawing::Open(drawingPath);
  } catch (const engine::dxf::DxfError& error) {
    throw CheckFailure(std::string("the drawing was lost: ") + error.what());
  }
  const std::vector<EntityFacts> before =
      Snapshot(*Drawing::FromBytes(seedDrawing, drawingPath.string()));
  std::vector<EntityFacts> after = Snapshot(*saved);
  std::vector<EntityFacts> kept;
  for (const EntityFacts& facts : after) {
    if (!std::binary_search(before.begin(), before.end(), facts)) {
      if (!IsSignEntity(facts)) {
        throw CheckFailure("the run added a " + facts.type + " that no sign draws");
      }
      continue;
    }
    kept.push_back(facts);
  }
  if (kept != before) throw CheckFailure("the run lost or changed entities of the drawing");
}

}  // namespace

std::filesystem::path SeedFolder() { return KORVELIN_FUZZ_SEED_FOLDER; }

void CheckConfigRun(std::string_view configText) {
  CheckRun({std::string(configText), SeedSignList(), ""});
}

void CheckSignListRun(std::string_view signXml) {
  CheckRun({SeedFile("PickConfig.xml"), std::string(signXml), ""});
}

void CheckSignStringRun(std::string_view signString) {
  CheckRun({SeedFile("PickConfig.xml"), SeedSignList(), std::string(signString)});
}

}  // namespace korvelin::fuzz
