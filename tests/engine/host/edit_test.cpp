// New entities, saving, and the settings a split changes, checked in the saved file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <numbers>

#include "host/host_error.h"
#include "host_fixture.h"

namespace korvelin::engine::testing {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// Opens a fresh copy of a drawing, changes it through its model space, paper space and layouts,
// closes it with saving, and compares the lines CheckSaved prints with the expected ones. Edits
// live in the open document until Close(true), so the file is checked only after that call. Where
// a HostError is expected, the same document is often used further, to show that a refused call
// did not spoil it. Tiff builds small pictures in memory, so that their size and byte order are
// known exactly.
TEST_F(HostTest, AddedTextAndPictureAreSavedWithSizesRotationAndPath) {
  auto document = Open();
  auto model = document->ModelSpace();
  auto text = model->AddMText({10, 50, 0}, 40, "{\\fArial;signed}");
  text->SetHeight(3);
  text->Rotate({10, 50, 0}, std::numbers::pi / 2);
  text->Update();

  // The picture is named as given, relative, and found beside the drawing; the drawing keeps
  // the absolute path it was found at. The same file by another path shares its definition.
  const std::string picturePath = (folder_ / "picture.png").string();
  // The working directory is deliberately not the drawing's folder, so the bare name can resolve
  // only through the drawing's own location.
  std::filesystem::current_path(std::filesystem::temp_directory_path());
  auto picture = model->AddRaster("picture.png", {20, 30, 0}, 1.0, std::numbers::pi / 6);
  // Height and width are set independently: the 4x2 pixel picture ends as 40 by 10, not in its own
  // 2:1 proportion, and keeps its 30 degree turn.
  picture->SetImageHeight(10);
  picture->SetImageWidth(40);
  std::filesystem::current_path(folder_);
  model->AddRaster("./picture.png", {100, 100, 0}, 1.0, 0.0);
  document->PaperSpace()->AddRaster(picturePath, {0, 0, 0}, 2.0, 0.0);
  document->Close(true);

  const std::vector<std::string> facts = CheckSaved(folder_ / "basics.dxf");
  EXPECT_THAT(facts, Contains("audit 0"));
  // The text was turned about its own insertion point, so it stays at 10 50 while its angle
  // becomes 90 degrees.
  EXPECT_THAT(facts, Contains("mtext 10 50 40 3 90 1 {\\fArial;signed}"));
  EXPECT_THAT(facts, Contains("image 20 30 40 10 30 4x2 " + picturePath));
  EXPECT_THAT(facts, Contains("image 100 100 4 2 0 4x2 " + picturePath));
  // The scale multiplies the pixel size: 4x2 pixels at scale 2 give 8 by 4 drawing units.
  EXPECT_THAT(facts, Contains("image 0 0 8 4 0 4x2 " + picturePath));
  // Three pictures were added under three spellings of one path, hence one definition with one
  // reactor for each picture.
  EXPECT_THAT(facts, Contains("imagedefs 1 reactors 3"));
  EXPECT_THAT(facts, Contains("mtext 30 20 0 2 0 1 {\\fArial;beta}"));  // the file's own

  // A later run adds a definition of its own, and the file stays clean.
  document = Open();
  document->ModelSpace()->AddRaster(picturePath, {0, 0, 0}, 2.0, 0.0);
  document->Close(true);
  const std::vector<std::string> again = CheckSaved(folder_ / "basics.dxf");
  EXPECT_THAT(again, Contains("audit 0"));
  // The new picture brings one definition and one reactor, so the counts go from 1 and 3 to 2 and
  // 4; the saved definition is not reused.
  EXPECT_THAT(again, Contains("imagedefs 2 reactors 4"));
}

// A TIFF of `width` x `height` 8-bit grey pixels, little- or big-endian, as scanners write them.
std::string Tiff(bool bigEndian, std::uint32_t width, std::uint32_t height) {
  std::string out;
  // Appends the low `bytes` bytes of the value in the chosen order. For put(42, 2) the big-endian
  // shifts are 8 then 0, giving 00 2A; the little-endian ones are 0 then 8, giving 2A 00.
  auto put = [&](std::uint32_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) {
      const int shift = bigEndian ? 8 * (bytes - 1 - k) : 8 * k;
      out += static_cast<char>((value >> shift) & 0xFF);
    }
  };
  out += bigEndian ? "MM" : "II";
  put(42, 2);
  put(8, 4);  // the directory follows the header
  // Must equal the number of entry() calls below, since both the directory's count and the pixel
  // offset are derived from it.
  const std::uint32_t entries = 8;
  // Header, entry count, eight entries of 12 bytes and the closing offset: 8 + 2 + 96 + 4 = 110,
  // the first byte after the directory.
  const std::uint32_t pixelsAt = 8 + 2 + entries * 12 + 4;
  put(entries, 2);
  auto entry = [&](std::uint32_t tag, std::uint32_t type, std::uint32_t value) {
    put(tag, 2);
    put(type, 2);
    put(1, 4);
    // A 16-bit value sits in the first two bytes of the four-byte field, followed by padding.
    // Writing it as four bytes would put it in the wrong half in a big-endian file.
    if (type == 3) {
      put(value, 2);
      put(0, 2);
    } else {
      put(value, 4);
    }
  };
  // TIFF wants directory entries in ascending tag order, so a new entry has to go in at its place.
  entry(256, 4, width);           // ImageWidth
  entry(257, 4, height);          // ImageLength
  entry(258, 3, 8);               // BitsPerSample
  entry(259, 3, 1);               // Compression: none
  entry(262, 3, 1);               // Photometric: black is zero
  entry(273, 4, pixelsAt);        // StripOffsets
  entry(278, 4, height);          // RowsPerStrip
  entry(279, 4, width * height);  // StripByteCounts
  put(0, 4);                      // no further directory
  // One byte per pixel, matching the strip length declared above; a 6 x 3 picture adds 18 bytes
  // and makes a file of 128.
  out.append(width * height, '\x80');
  return out;
}

TEST_F(HostTest, TiffPicturesAreAttachedWithTheirSize) {
  // The temporary stream is destroyed at the end of the statement, so the file is complete before
  // it is attached.
  std::ofstream(folder_ / "scan.tif", std::ios::binary) << Tiff(false, 6, 3);
  std::ofstream(folder_ / "scan-mm.tiff", std::ios::binary) << Tiff(true, 5, 7);
  // Twenty bytes hold the header, the entry count and 10 of the 12 bytes of the first entry, so
  // the signature is right but the directory breaks off.
  std::ofstream(folder_ / "cut.tif", std::ios::binary) << Tiff(false, 6, 3).substr(0, 20);
  auto document = Open();
  auto model = document->ModelSpace();
  model->AddRaster("scan.tif", {0, 0, 0}, 1, 0);
  model->AddRaster("scan-mm.tiff", {50, 0, 0}, 1, 0);
  try {
    model->AddRaster("cut.tif", {0, 0, 0}, 1, 0);
    ADD_FAILURE() << "a damaged TIFF was attached";
  } catch (const host::HostError& error) {
    EXPECT_THAT(error.what(), HasSubstr("cut.tif\" cannot be read: not a readable picture"));
  }
  // Saving after the refused picture shows that the two good ones are kept and the drawing still
  // passes the audit.
  document->Close(true);
  const std::vector<std::string> facts = CheckSaved(folder_ / "basics.dxf");
  EXPECT_THAT(facts, Contains("audit 0"));
  EXPECT_THAT(facts, Contains("image 0 0 6 3 0 6x3 " + (folder_ / "scan.tif").string()));
  EXPECT_THAT(facts, Contains("image 50 0 5 7 0 5x7 " + (folder_ / "scan-mm.tiff").string()));
}

TEST_F(HostTest, UnusableAdditionsFailAndAddNothing) {
  // Opening a FIFO for reading normally blocks until a writer appears, so a picture check that
  // simply opened the file would hang here instead of failing.
  ASSERT_EQ(::mkfifo((folder_ / "fifo.png").c_str(), 0600), 0);
  std::filesystem::create_directory(folder_ / "folder.png");
  auto document = Open();
  auto model = document->ModelSpace();
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* description;
  };
  const std::vector<Case> cases = {
      {"missing picture",
       [&] {
         model->AddRaster("absent.png", {0, 0, 0}, 1, 0);
       },
       "absent.png"},
      {"not a picture",
       [&] {
         model->AddRaster("broken.png", {0, 0, 0}, 1, 0);
       },
       "broken.png"},
      {"zero scale",
       [&] {
         model->AddRaster("picture.png", {0, 0, 0}, 0, 0);
       },
       "scale"},
      {"FIFO as picture",
       [&] {
         model->AddRaster("fifo.png", {0, 0, 0}, 1, 0);
       },
       "fifo.png\" cannot be read: is a FIFO, not a regular file"},
      {"folder as picture",
       [&] {
         model->AddRaster("folder.png", {0, 0, 0}, 1, 0);
       },
       "folder.png\" cannot be read: is a directory, not a regular file"},
      {"negative width",
       [&] {
         model->AddMText({0, 0, 0}, -10, "x");
       },
       "negative"},
  };
  // Every case runs against the same open document, so anything a refused call left behind would
  // show in the file saved below.
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.what << " was added";
    } catch (const host::HostError& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.description)) << c.what;
    }
  }
  // A valid text after the refusals shows that the document still takes entities; the refused
  // height must not damage it either.
  auto text = model->AddMText({0, 0, 0}, 10, "kept");
  EXPECT_THROW(text->SetHeight(0), host::HostError);
  document->Close(true);
  const std::vector<std::string> facts = CheckSaved(folder_ / "basics.dxf");
  EXPECT_THAT(facts, Contains("audit 0"));
  // The trailing space matters: it matches the line of a placed picture but not the "imagedefs"
  // line.
  EXPECT_THAT(facts, Not(Contains(HasSubstr("image "))));

  auto old = Open("r12.dxf");
  try {
    old->ModelSpace()->AddMText({0, 0, 0}, 10, "x");
    FAIL() << "an R12 drawing took multi-line text";
  } catch (const host::HostError& error) {
    EXPECT_THAT(error.what(), HasSubstr("AC1009"));
  }
  EXPECT_THROW(old->ModelSpace()->AddRaster("picture.png", {0, 0, 0}, 1, 0), host::HostError);
}

TEST_F(HostTest, FailedSaveKeepsTheOriginalAndTheDocumentOpen) {
  // The drawing's folder is moved away and a file takes its name: nothing can be written there.
  const std::filesystem::path drawings = folder_ / "drawings";
  std::filesystem::create_directory(drawings);
  std::filesystem::rename(folder_ / "basics.dxf", drawings / "basics.dxf");
  const std::string original = ReadBytes(drawings / "basics.dxf");
  auto document = application_->Documents()->Open((drawings / "basics.dxf").string());
  document->ModelSpace()->AddMText({0, 0, 0}, 10, "unsaved");
  // The document still refers to the old path, whose parent is a plain file from the next line on,
  // so the save cannot create anything there.
  std::filesystem::rename(drawings, folder_ / "moved");
  std::ofstream(drawings) << "in the way";

  EXPECT_THROW(document->Close(true), host::HostError);
  // The drawing is compared at its new place, because the rename carried it along unchanged.
  EXPECT_EQ(ReadBytes(folder_ / "moved" / "basics.dxf"), original);
  EXPECT_EQ(document->FullName(), (drawings / "basics.dxf").string());  // still open
  document->Close(false);
}

TEST_F(HostTest, ActiveSpaceAndPlotSettingsPersistThroughSave) {
  auto document = Open();
  EXPECT_EQ(document->ActiveSpace(), host::kModelSpace);
  auto model = document->ActiveLayout();
  // The corners are given upper left first, and the saved layout is expected to hold them in that
  // order, 0,297,420,0, without sorting.
  model->SetWindowToPlot({0, 297}, {420, 0});
  model->SetConfigName("DWF6 ePlot.pc3");
  model->SetPlotType(host::kPlotWindow);
  model->RefreshPlotDeviceInfo();
  EXPECT_EQ(model->ConfigName(), "DWF6 ePlot.pc3");
  // The refused value must leave the window type in place; the saved Model line checks this with
  // its 4.
  EXPECT_THROW(model->SetPlotType(9), host::HostError);

  document->Preferences()->SetLineweight(0);
  auto layers = document->Layers();
  ASSERT_EQ(layers->Count(), 6);
  for (int i = 0; i < layers->Count(); ++i) layers->Item(i)->SetLineweight(0);
  // With six layers the valid positions are 0 to 5, so 6 is the first one past the end.
  EXPECT_THROW(layers->Item(6), host::HostError);

  document->SetActiveSpace(host::kPaperSpace);
  EXPECT_THROW(document->SetActiveSpace(2), host::HostError);
  // ActiveLayout is asked for again after the switch, since it now gives the paper layout; `model`
  // still stands for the model's.
  document->ActiveLayout()->SetConfigName("paper.pc3");
  document->Close(true);

  document = Open();
  EXPECT_EQ(document->ActiveSpace(), host::kPaperSpace);
  EXPECT_EQ(document->ActiveLayout()->ConfigName(), "paper.pc3");
  document->Close(false);
  const std::vector<std::string> facts = CheckSaved(folder_ / "basics.dxf");
  EXPECT_THAT(facts, Contains("audit 0"));
  EXPECT_THAT(facts, Contains("layout Model DWF6 ePlot.pc3 4 0,297,420,0"));
  EXPECT_THAT(facts, Contains(HasSubstr("layout Layout1 paper.pc3")));
  EXPECT_THAT(facts, Contains("layer Visible 0"));
  EXPECT_THAT(facts, Contains("header 0 0"));
}

TEST_F(HostTest, PlotToFileWritesOnlyForAKnownPlotterConfiguration) {
  auto document = Open();
  auto layout = document->ActiveLayout();
  layout->SetWindowToPlot({90, 90}, {120, 120});
  layout->SetPlotType(host::kPlotWindow);
  const std::filesystem::path plotted = folder_ / "window.dwf";

  // An unknown configuration name is accepted when set; it is the plot that reports it, by
  // returning false rather than throwing, and no empty file may be left.
  layout->SetConfigName("Unknown Plotter.pc3");
  EXPECT_FALSE(document->Plot()->PlotToFile(plotted.string()));
  EXPECT_FALSE(std::filesystem::exists(plotted));

  document->ActiveLayout()->SetConfigName("DWF6 ePlot.pc3");
  EXPECT_TRUE(document->Plot()->PlotToFile(plotted.string()));
  // Stops the test here if there is no file, before its first bytes are read.
  ASSERT_TRUE(std::filesystem::exists(plotted));
  EXPECT_EQ(ReadBytes(plotted).substr(0, 8), "(DWF V06");
}

}  // namespace
}  // namespace korvelin::engine::testing
