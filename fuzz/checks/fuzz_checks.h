// The properties the fuzz targets check on every input, as plain functions, so that a saved
// input can be replayed through exactly the same code by a regression test.
//
// Each check feeds one outside input (a DXF file's bytes, an XML text, a configuration file, a
// sign list, a sign string) through the component and throws CheckFailure when a promise is broken:
// the drawing read back differs from what was saved, an unchanged save is not byte-identical, a run
// throws where the error convention says it may not, the result does not serialise to XML that
// reads back, or the drawing on disk is lost or changed unasked. Refusing the input with the
// component's own error (a DxfError, a recorded failure) is a correct outcome, not a failure.
// Crashes, hangs and memory exhaustion are left to the sanitizers and the fuzzer's limits.
// Not thread-safe: the run checks register the embedded host as the running instance.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace korvelin::fuzz {

class CheckFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Loads `bytes` as a DXF file; when it loads, saves it unchanged (the bytes must come back
// identical), then adds a multi-line text (R2000 and later), saves, reloads and compares every
// entity's handle, type, layer and text with what was saved.
void CheckDxfRoundTrip(std::string_view bytes);

// Loads `bytes` as a DXF file; when it loads, plots the model space's extents to SVG and to DWF
// with a small file bound: each plot either writes one complete file (the SVG reads back as XML,
// the DWF starts as a DWF 6 package, neither beyond the bound) or fails with the plot's reason
// and leaves nothing behind.
void CheckDxfPlot(std::string_view bytes);

// The first byte of `input` chooses a step of the save to fail (creating, writing, flushing,
// renaming; bits 0-1), named temporary files (bit 2) and an edit before the save (bit 3); the
// rest is a DXF file. When it loads, it is saved over a copy of itself beside a temporary file
// that a killed save left: the failed save must name the drawing and the reason and leave the
// drawing byte-identical with nothing new beside it; the save that follows must succeed, clear
// the stale temporary file, and give back the same bytes (unchanged) or a file that loads.
void CheckSaveUnderFailures(std::string_view input);

// Reads `bytes` as an XML document: a refusal must give a reason and leave no root element; a
// document read must write as text that reads back and writes the same; and `bytes` set as an
// attribute value must come back from the written document as its XML 1.0 repair.
void CheckXmlRead(std::string_view bytes);

// The folder with the seed drawing frame.dxf, its PickConfig.xml and the picture signature.png.
std::filesystem::path SeedFolder();

// A run with pick and sign on a fresh copy of the seed drawing, the configuration file holding
// `configText` and the seed's sign list.
void CheckConfigRun(std::string_view configText);
// The same run with the seed's configuration and `signXml` as the sign list.
void CheckSignListRun(std::string_view signXml);
// The same run with the seed's configuration and sign list, `signString` handed back from every
// OnBeginSign.
void CheckSignStringRun(std::string_view signString);

}  // namespace korvelin::fuzz
