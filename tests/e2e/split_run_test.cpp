// `korvelin run --split` on the bundled example: one valid DWF package per frame next to the
// drawing, holding the frame and its title bar, and the plot settings saved with the drawing only
// when signing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <pugixml.hpp>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/plot/dwf_metadata.h"
#include "tests/e2e/dwf_check.h"
#include "tests/e2e/e2e_support.h"

namespace korvelin::e2e {
namespace {

using ::testing::Contains;
using ::testing::Each;
using ::testing::IsSupersetOf;
using ::testing::StartsWith;

struct FrameSize {
  double width = 0.0;
  double height = 0.0;
};

// What the example's configuration says about each frame kind: its size and the names of its
// title bar's properties.
struct FrameKinds {
  std::map<std::string, FrameSize> sizes;
  std::map<std::string, std::set<std::string>> titleBarProps;
};

FrameKinds ReadFrameKinds(const std::filesystem::path& config) {
  pugi::xml_document document;
  EXPECT_TRUE(document.load_file(config.c_str())) << config;
  FrameKinds kinds;
  const pugi::xml_node root = document.child("PickConfig");
  for (const pugi::xml_node frame : root.child("Frames").children("Frame")) {
    const std::string size = frame.attribute("Size").value();
    kinds.sizes[size] = {frame.attribute("Width").as_double(),
                         frame.attribute("Height").as_double()};
    const pugi::xml_node titleBar =
        root.child("TitleBars")
            .find_child_by_attribute("TitleBar", "Name", frame.attribute("TitleBar").value());
    for (const pugi::xml_node prop : titleBar.child("Props").children("Prop")) {
      kinds.titleBarProps[size].insert(prop.attribute("Name").value());
    }
  }
  return kinds;
}

class SplitRunTest : public ExampleFolder {
 protected:
  // Runs korvelin with `arguments` plus --output result.xml and loads the result document.
  void RunAndLoad(const std::string& arguments) {
    ASSERT_EQ(Korvelin(arguments + " --output result.xml"), 0) << arguments << "\n" << stderr_;
    ASSERT_TRUE(result_.load_file((folder_ / "result.xml").c_str()));
  }

  // Checks every frame's DWF file against the frame and its properties in the result, and that
  // it carries the picture file `pictureBytes` (when given) as an image; returns the file names
  // in frame order.
  std::vector<std::string> CheckFramesAndTheirFiles(const std::set<std::string>& signTexts,
                                                    const std::string& pictureBytes = {}) {
    const FrameKinds kinds = ReadFrameKinds(folder_ / "PickConfig.xml");
    const std::regex name(std::regex_replace(std::filesystem::canonical(folder_).string(),
                                             std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                          R"(/example\.dxf_[0-9]{13,18}\.dwf)");
    std::vector<std::string> files;
    for (const pugi::xml_node frame : result_.child("PickResult").children("Frame")) {
      const std::string type = frame.attribute("Type").value();
      SCOPED_TRACE("frame " + type);
      const pugi::xml_node split = frame.child("Split");
      EXPECT_EQ(split.previous_sibling().name(), std::string("Pick"));
      const std::string file = split.attribute("FileName").value();
      EXPECT_TRUE(std::regex_match(file, name)) << file;
      files.push_back(file);

      CheckedDwf dwf;
      CheckDwf(file, dwf);
      EXPECT_EQ(dwf.source, "example.dxf");
      // The page is the frame's window, 1:1 in millimetres.
      const FrameSize size = kinds.sizes.at(type);
      EXPECT_EQ(dwf.paperWidth, size.width);
      EXPECT_EQ(dwf.paperHeight, size.height);
      const auto w = static_cast<std::int64_t>(size.width * 1000);
      const auto h = static_cast<std::int64_t>(size.height * 1000);
      EXPECT_TRUE(HasRectangle(dwf.page, 0, 0, w, h)) << "the frame's outer edge";

      // Every title-bar property value read for this frame is a text of its plot.
      std::set<std::string> values;
      const std::set<std::string>& titleBar = kinds.titleBarProps.at(type);
      for (const pugi::xml_node prop : frame.child("Pick").child("Props").children("Prop")) {
        if (titleBar.count(prop.attribute("Name").value())) {
          values.insert(prop.attribute("Value").value());
        }
      }
      EXPECT_EQ(values.size(), titleBar.size());
      const std::multiset<std::string> texts = Texts(dwf.page);
      for (const std::string& value : values) EXPECT_THAT(texts, Contains(value));
      for (const std::string& value : signTexts) EXPECT_THAT(texts, Contains(value));
      if (!pictureBytes.empty()) {
        const bool carried =
            std::any_of(dwf.page.images.begin(), dwf.page.images.end(),
                        [&](const engine::plot::W2dImage& image) {
                          return image.format == "PNG" && image.data == pictureBytes;
                        });
        EXPECT_TRUE(carried) << "the signature picture's pixels";
      }
    }
    return files;
  }

  pugi::xml_document result_;
};

TEST_F(SplitRunTest, EveryFrameIsPlottedToItsOwnValidDwfBesideTheDrawing) {
  const std::string before = ReadBytes(folder_ / "example.dxf");
  RunAndLoad("run example.dxf --config PickConfig.xml --pick --split --events events.txt");

  const std::vector<std::string> files = CheckFramesAndTheirFiles({});
  ASSERT_EQ(files.size(), 2u);  // the example's A3 and A4 frames
  EXPECT_NE(files[0], files[1]);
  // These are all the DWF files there are, and the split events named them before the plots.
  std::vector<std::string> onDisk;
  for (const auto& file : FilesEndingWith(".dwf")) {
    onDisk.push_back(std::filesystem::canonical(file).string());
  }
  EXPECT_EQ(std::set<std::string>(onDisk.begin(), onDisk.end()),
            std::set<std::string>(files.begin(), files.end()));
  const std::vector<std::string> events = SplitLines(ReadBytes(folder_ / "events.txt"));
  for (const std::string& file : files) {
    EXPECT_THAT(events, Contains("OnBeginSplit\t" + file));
  }

  // The A3 frame's parts list is on its page too.
  CheckedDwf a3;
  CheckDwf(files[0], a3);
  EXPECT_THAT(Texts(a3.page),
              IsSupersetOf({"Housing", "Cover", "Hex screw M8x25", "EN-GJL-250", "ISO 4017"}));
  EXPECT_TRUE(HasRectangle(a3.page, 10000, 10000, 410000, 287000)) << "the inner border";
  EXPECT_TRUE(HasRectangle(a3.page, 230000, 10000, 410000, 66000)) << "the title bar";

  // Without signing the drawing keeps none of the split's plot settings.
  EXPECT_EQ(ReadBytes(folder_ / "example.dxf"), before);

  // Each package is titled with its frame and drawing number and carries the frame's picked
  // title-bar values beside what the plot recorded.
  using engine::plot::PageProperty;
  const engine::plot::DwfMetadata a3Metadata = engine::plot::ReadDwfMetadata(files[0]);
  EXPECT_EQ(a3Metadata.title, "A3_ASSEMBLY - KV-1001-A");
  EXPECT_THAT(a3Metadata.properties,
              IsSupersetOf({PageProperty{"Source drawing", "example.dxf", "Plot"},
                            PageProperty{"Frame", "A3_ASSEMBLY", "Plot"},
                            PageProperty{"Plotting program", "Korvelin", "Plot"},
                            PageProperty{"DrawingNo", "KV-1001-A", "Title bar"},
                            PageProperty{"Sheet", "1/2", "Title bar"}}));
  EXPECT_EQ(engine::plot::ReadDwfMetadata(files[1]).title, "A4_PART - KV-1002-B");

  // A split without picking knows only the frame's name.
  RunAndLoad("run example.dxf --config PickConfig.xml --split");
  for (const pugi::xml_node frame : result_.child("PickResult").children("Frame")) {
    const engine::plot::DwfMetadata metadata =
        engine::plot::ReadDwfMetadata(frame.child("Split").attribute("FileName").value());
    EXPECT_THAT(metadata.title, ::testing::AnyOf("A3_ASSEMBLY", "A4_PART"));
    for (const PageProperty& property : metadata.properties) {
      EXPECT_EQ(property.category, "Plot") << property.name;
    }
  }
}

TEST_F(SplitRunTest, SigningSavesThePlotSettingsTheSplitMade) {
  // Lineweight display on before the run, so that the split visibly turns it off.
  std::string drawing = ReadBytes(folder_ / "example.dxf");
  const std::string off = "\n$LWDISPLAY\n290\n0\n";
  ASSERT_NE(drawing.find(off), std::string::npos);
  drawing.replace(drawing.find(off), off.size(), "\n$LWDISPLAY\n290\n1\n");
  WriteBytes(folder_ / "example.dxf", drawing);
  const std::vector<std::string> before =
      Python(KORVELIN_CHECK_SAVED, Quoted(folder_ / "example.dxf"));
  ASSERT_THAT(before, Contains("header 1 1"));
  ASSERT_THAT(before, Contains("layer TITLE -3"));

  // Unsigned first: nothing is written back, lineweight display included.
  RunAndLoad("run example.dxf --config PickConfig.xml --pick --split");
  EXPECT_EQ(ReadBytes(folder_ / "example.dxf"), drawing);

  RunAndLoad("run example.dxf --config PickConfig.xml --pick --sign --split --signs signs.xml");
  // The signs were drawn before the split, so they are on the plot: the text and the picture.
  CheckFramesAndTheirFiles({"B. Hale"}, ReadBytes(folder_ / "signature.png"));

  const std::vector<std::string> saved =
      Python(KORVELIN_CHECK_SAVED, Quoted(folder_ / "example.dxf"));
  EXPECT_THAT(saved, Contains("audit 0"));
  // The model layout keeps the last split's window (the A4 frame at x = 500: its top-left and
  // bottom-right corners, in that order), the plotter configuration and the window plot type.
  EXPECT_THAT(saved, Contains("layout Model DWF6 ePlot.pc3 4 500,210,797,0"));
  EXPECT_THAT(saved, Contains("header 1 0"));  // lineweight display off
  std::vector<std::string> layers;
  for (const std::string& line : saved) {
    if (line.rfind("layer ", 0) == 0) layers.push_back(line.substr(line.rfind(' ') + 1));
  }
  EXPECT_EQ(layers.size(), 5u);
  EXPECT_THAT(layers, Each("0"));
  EXPECT_THAT(saved, Contains(StartsWith("image ")));
}

TEST_F(SplitRunTest, AnR12DrawingSplitsEveryFrameAndIsSavedWithOnlyWhatR12Has) {
  // The example as R12: no layout objects, no lineweights, no multi-line texts.
  const std::string script = std::string(KORVELIN_E2E_DIR) + "/r12_example.py";
  ASSERT_THAT(
      Python(script, Quoted(folder_ / "example.dxf") + " " + Quoted(folder_ / "example.dxf")),
      ::testing::IsEmpty());
  const std::string r12 = ReadBytes(folder_ / "example.dxf");
  ASSERT_NE(r12.find("AC1009"), std::string::npos);
  ASSERT_EQ(r12.find("LAYOUT"), std::string::npos);

  RunAndLoad("run example.dxf --config PickConfig.xml --pick --split");
  EXPECT_EQ(CheckFramesAndTheirFiles({}).size(), 2u);
  EXPECT_EQ(ReadBytes(folder_ / "example.dxf"), r12);

  // Signing fails where R12 cannot hold the sign (multi-line text), and what is saved is still
  // an R12 drawing: none of the split's plot settings, lineweights or objects went into it.
  EXPECT_EQ(Korvelin("run example.dxf --config PickConfig.xml --pick --sign --split --signs "
                     "signs.xml --output result.xml"),
            1);
  EXPECT_THAT(stderr_, ::testing::HasSubstr("AC1009"));
  ASSERT_TRUE(result_.load_file((folder_ / "result.xml").c_str()));
  EXPECT_EQ(CheckFramesAndTheirFiles({}).size(), 2u);
  const std::string saved = ReadBytes(folder_ / "example.dxf");
  for (const char* absent : {"OBJECTS", "LAYOUT", "$LWDISPLAY", "\n370\n", "AcDb"}) {
    EXPECT_EQ(saved.find(absent), std::string::npos) << absent;
  }
  EXPECT_THAT(Python(KORVELIN_CHECK_SAVED, Quoted(folder_ / "example.dxf")), Contains("audit 0"));
}

TEST_F(SplitRunTest, AFrameInAPaperLayoutPlotsTheLayoutAndWhatItsViewportShows) {
  // The example's frames and texts moved to the active paper layout, with a viewport onto a
  // model space that holds only "MODEL PART".
  const std::string script = std::string(KORVELIN_E2E_DIR) + "/paper_example.py";
  ASSERT_THAT(
      Python(script, Quoted(folder_ / "example.dxf") + " " + Quoted(folder_ / "example.dxf")),
      ::testing::IsEmpty());
  RunAndLoad("run example.dxf --config PickConfig.xml --split");
  std::vector<std::string> files;
  for (const pugi::xml_node frame : result_.child("PickResult").children("Frame")) {
    files.push_back(frame.child("Split").attribute("FileName").value());
  }
  ASSERT_EQ(files.size(), 2u);
  CheckedDwf a3;
  CheckDwf(files[0], a3);
  EXPECT_EQ(a3.paperWidth, 420.0);
  EXPECT_TRUE(HasRectangle(a3.page, 0, 0, 420000, 297000)) << "the frame's outer edge";
  EXPECT_TRUE(HasRectangle(a3.page, 230000, 10000, 410000, 66000)) << "the title bar";
  EXPECT_THAT(Texts(a3.page),
              IsSupersetOf({"KV-1001-A", "Bearing housing", "Housing", "MODEL PART"}));
  for (const engine::plot::W2dText& text : a3.page.texts) {
    if (text.text != "MODEL PART") continue;
    // The view's center, the text's start, shows at the viewport's center.
    EXPECT_EQ(text.position, (engine::plot::W2dPoint{150000, 180000}));
  }
  EXPECT_TRUE(HasRectangle(a3.page, 50000, 120000, 250000, 240000)) << "the viewport's border";
  EXPECT_EQ(engine::plot::ReadDwfMetadata(files[0]).title, "A3_ASSEMBLY");
  CheckedDwf a4;
  CheckDwf(files[1], a4);
  EXPECT_THAT(Texts(a4.page), IsSupersetOf({"KV-1002-B", "Cover plate"}));
  EXPECT_EQ(Texts(a4.page).count("MODEL PART"), 0u);
}

}  // namespace
}  // namespace korvelin::e2e
