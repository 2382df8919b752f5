/*
 * Checks how a font request is turned into a Face: lookup in the drawing folder, the user folders
 * and the installed fonts, and replacement when nothing fits. The fixture gives each test its own
 * folder tree and a FontLibrary whose report lines collect in reports_, so the count tells a found
 * font from a substituted one. The OutlineFace tests measure real fonts, with heights in units of
 * the capital H. The Liberation fonts and the other Debian substitutes must be installed for the
 * tests that name them.
 */
#include "engine/fonts/font_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/fonts/font_error.h"
#include "engine/fonts/freetype_library.h"
#include "engine/fonts/outline_face.h"
#include "shape_font_writer.h"

namespace korvelin::engine::fonts {
namespace {

namespace fs = std::filesystem;

class FontLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name keeps the tests of this fixture out of each other's folders. The same path
    // can come up again in a later run, so old content is removed before the folders are made; a
    // leftover font could otherwise be found.
    dir_ = fs::temp_directory_path() /
           ("korvelin_fonts_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "drawing");
    fs::create_directories(dir_ / "user");
    library_.SetReportSink([this](const std::string& line) { reports_.push_back(line); });
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Builds a font whose only glyph, A, is a square. Each stroke byte holds the length in its high
  // four bits and the direction in the low four: 0 right, 4 up, 8 left, 12 down. The size must
  // therefore be 1 to 15; 5 gives 0x50, 0x54, 0x58, 0x5C and, with 10 units above the baseline, a
  // height of 0.5.
  static std::string Square(int size) {
    const auto s = static_cast<std::uint8_t>(size << 4);
    return testing::ShapesFont(
        {{'A',
          {1, static_cast<std::uint8_t>(s | 0), static_cast<std::uint8_t>(s | 4),
           static_cast<std::uint8_t>(s | 8), static_cast<std::uint8_t>(s | 12), 0}}},
        10, 2);
  }

  FontRequest File(std::string file, std::string bigFont = {}) {
    FontRequest r;
    r.file = std::move(file);
    r.bigFont = std::move(bigFont);
    return r;
  }
  FontRequest Family(std::string family) {
    FontRequest r;
    r.family = std::move(family);
    return r;
  }

  fs::path dir_;
  FontLibrary library_;
  std::vector<std::string> reports_;
};

TEST_F(FontLibraryTest, DrawingFolderComesBeforeUserFoldersAndIgnoresCase) {
  testing::WriteFile(dir_ / "drawing" / "Mine.SHX", Square(5));
  testing::WriteFile(dir_ / "user" / "mine.shx", Square(10));
  testing::WriteFile(dir_ / "user" / "other.shx", Square(10));
  library_.SetUserFolders({dir_ / "user"});
  // No extension means a shape font; a folder written on another system is dropped.
  const Face& mine = library_.Resolve(File("C:\\fonts\\MINE"), dir_ / "drawing");
  EXPECT_EQ(mine.Kind(), FaceKind::kShape);
  // Half height proves that the drawing folder won, since the user folder's mine.shx would measure
  // 1.0.
  EXPECT_NEAR(mine.Measure("A").maxY, 0.5, 1e-9);
  const Face& other = library_.Resolve(File("other.shx"), dir_ / "drawing");
  EXPECT_NEAR(other.Measure("A").maxY, 1.0, 1e-9);
  EXPECT_TRUE(reports_.empty());
}

TEST_F(FontLibraryTest, ShapeFontWithItsBigFont) {
  testing::WriteFile(dir_ / "drawing" / "main.shx", Square(10));
  testing::WriteFile(dir_ / "drawing" / "big.shx",
                     testing::BigFont({{0x8140, {1, 0x50, 0x54, 0x58, 0x5C, 0}}}, 10, 0));
  const Face& face = library_.Resolve(File("main.shx", "big.shx"), dir_ / "drawing");
  EXPECT_TRUE(face.Has(0x8140));
  // The three bytes are U+8140 in UTF-8; its square is 5 of 10 units wide.
  EXPECT_NEAR(face.Measure("\xE8\x85\x80").maxX, 0.5, 1e-9);
  // A missing big font leaves the primary font, reported once.
  const Face& alone = library_.Resolve(File("main.shx", "gone.shx"), dir_ / "drawing");
  EXPECT_FALSE(alone.Has(0x8140));
  // GONE means gone.shx once case and extension are evened out, so it adds no second report.
  library_.Resolve(File("main.shx", "GONE"), dir_ / "drawing");
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].find("gone.shx"), std::string::npos);
}

TEST_F(FontLibraryTest, MissingShapeFontGetsTheStrokeSubstituteReportedOnce) {
  const Face& face = library_.Resolve(File("txt"), dir_ / "drawing");
  EXPECT_EQ(face.Kind(), FaceKind::kStroke);
  // Compares addresses: the substitute is the library's shared standard face, not a copy.
  EXPECT_EQ(&library_.Standard(), &face);
  library_.Resolve(File("TXT.SHX"), dir_ / "drawing");
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].find("\"txt.shx\""), std::string::npos) << reports_[0];
  EXPECT_NE(reports_[0].find("Hershey Roman Simplex"), std::string::npos) << reports_[0];
}

TEST_F(FontLibraryTest, UnreadableShapeFontIsReportedAndSubstituted) {
  testing::WriteFile(dir_ / "drawing" / "broken.shx", "garbage");
  const Face& face = library_.Resolve(File("broken.shx"), dir_ / "drawing");
  EXPECT_EQ(face.Kind(), FaceKind::kStroke);
  // One line more than for a font that is merely missing; the first names the unreadable file by
  // its full path.
  ASSERT_EQ(reports_.size(), 2u);
  EXPECT_NE(reports_[0].find((dir_ / "drawing" / "broken.shx").string()), std::string::npos);
}

struct SubstituteCase {
  std::string file;
  std::string family;
  std::string expected;
};

TEST_F(FontLibraryTest, MissingTrueTypeFontsGetMetricCompatibleDebianFaces) {
  const SubstituteCase cases[] = {
      {"arial.ttf", "", "Liberation Sans"},        {"ARIALBD.TTF", "", "Liberation Sans Bold"},
      {"times.ttf", "", "Liberation Serif"},       {"cour.ttf", "", "Liberation Mono"},
      {"simsun.ttc", "", "AR PL UMing CN Light"},  {"", "Arial", "Liberation Sans"},
      {"", "Times New Roman", "Liberation Serif"}, {"", "Courier New", "Liberation Mono"},
      {"", "SimSun", "AR PL UMing CN Light"},
  };
  for (const SubstituteCase& c : cases) {
    FontRequest request = File(c.file);
    request.family = c.family;
    const Face& face = library_.Resolve(request, dir_ / "drawing");
    EXPECT_EQ(face.Kind(), FaceKind::kOutline) << c.file << c.family;
    EXPECT_EQ(face.Name(), c.expected) << c.file << c.family;
  }
  // Each of the nine requests reports for itself, even where two get the same face, as arial.ttf
  // and the family Arial do.
  EXPECT_EQ(reports_.size(), 9u);
  // Fonts present under their own name are not substitutions.
  EXPECT_EQ(library_.Resolve(File("LiberationSans-Regular.ttf"), {}).Name(), "Liberation Sans");
  EXPECT_EQ(library_.Resolve(Family("Liberation Serif"), {}).Name(), "Liberation Serif");
  EXPECT_EQ(reports_.size(), 9u);
}

TEST_F(FontLibraryTest, TrueTypeFaceInTheDrawingFolder) {
  fs::copy_file(fs::path("/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf"),
                dir_ / "drawing" / "special.ttf");
  const Face& face = library_.Resolve(File("Special.TTF"), dir_ / "drawing");
  // The name comes from inside the font, not from the file name, while Path gives the spelling on
  // disk and not the requested one.
  EXPECT_EQ(face.Name(), "Liberation Mono");
  EXPECT_EQ(face.Path(), dir_ / "drawing" / "special.ttf");
  EXPECT_TRUE(reports_.empty());
}

TEST(OutlineFace, LiberationSansScaledToItsCapHeight) {
  FontLibrary library;
  library.SetReportSink([](const std::string&) {});
  FontRequest request;
  request.family = "Liberation Sans";
  const Face& face = library.Resolve(request, {});
  const RunMetrics h = face.Measure("H");
  EXPECT_NEAR(h.minY, 0.0, 1e-3);
  EXPECT_NEAR(h.maxY, 1.0, 1e-3);
  // Descenders, accents above the capitals, lower case below them.
  EXPECT_LT(face.Measure("g").minY, -0.28);
  EXPECT_LT(face.Measure("(").minY, -0.28);
  EXPECT_GT(face.Measure("\xC3\x96").maxY, 1.15);  // Ö
  EXPECT_LT(face.Measure("screw").maxY, 0.8);
  // "Bearing housing" at height 3.5 draws 36.4 wide.
  const RunMetrics bearing = face.Measure("Bearing housing");
  // The ink alone, without the bearings at either end, is about 10.4 cap heights wide; times 3.5
  // that is 36.4.
  EXPECT_NEAR((bearing.maxX - bearing.minX) * 3.5, 36.4, 0.4);
  EXPECT_GT(face.Descent(), 0.25);
}

TEST(OutlineFace, KerningBringsPairsCloser) {
  const auto face =
      OpenOutlineFace("/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf");
  const double apart = face->Measure("A").advance + face->Measure("V").advance;
  // The margin of 0.01 keeps mere rounding from passing as kerning.
  EXPECT_LT(face->Measure("AV").advance, apart - 0.01);
}

TEST(OutlineFace, ManyThreadsMeasureOneFreshFace) {
  const auto face =
      OpenOutlineFace("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf");
  const std::string text = "Gehäuse \xE2\x82\xAC \xE4\xB8\xAD AVAV";
  // Sized before the threads start, so each writes its own element and the vector never
  // reallocates under them.
  std::vector<double> widths(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    // The index is copied because the loop goes on changing it; the rest is shared by reference
    // and outlives the threads, which are joined below. Nothing has measured the face before, so
    // its first use is itself concurrent.
    threads.emplace_back([&, i] {
      for (int k = 0; k < 50; ++k) widths[i] = face->Measure(text).advance;
    });
  }
  for (std::thread& t : threads) t.join();
  for (double w : widths) EXPECT_EQ(w, widths[0]);
}

TEST(OutlineFace, FreeTypeThatCannotBeLoadedIsAFontErrorNamingTheLibrary) {
  const struct {
    const char* library;
    std::string message;
  } cases[] = {
      {"libkorvelin-absent.so.0",
       "TrueType and OpenType fonts are not read: cannot load libkorvelin-absent.so.0: "},
      {"libc.so.6", "TrueType and OpenType fonts are not read: libc.so.6 has no FT_Init_FreeType"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.library);
    // Stands outside the try block: loading an unusable library must not throw here, and the error
    // appears only when a face is opened with it.
    const FreeTypeLibrary freetype = LoadFreeType(c.library);
    try {
      OpenOutlineFace(freetype, "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
                      0);
      ADD_FAILURE() << "opened without FreeType";
    } catch (const FontError& e) {
      // Only the start is compared, since the first message goes on with a reason after the colon.
      EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message);
    }
  }
}

}  // namespace
}  // namespace korvelin::engine::fonts
