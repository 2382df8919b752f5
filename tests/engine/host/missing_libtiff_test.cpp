// Measuring pictures when libtiff cannot be loaded: this program is built with a name for it that
// no library has, so that loading it fails as it does on a machine without it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/host/image_file.h"
#include "tests/support/files.h"

namespace korvelin::engine::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(MissingLibtiff, TiffPicturesFailWithTheLoadErrorAndOtherPicturesAreMeasured) {
  const std::filesystem::path folder = korvelin::testing::MakeTempFolder("korvelin-no-tiff");
  const std::filesystem::path tiff = folder / "scan.tif";
  korvelin::testing::WriteBytes(tiff, std::string("II*\0\x08\0\0\0", 8));
  // Twice: the failure is kept for the process, and the second call fails as the first did.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      ReadPixelSize(tiff);
      ADD_FAILURE() << "a TIFF was measured without libtiff";
    } catch (const std::runtime_error& error) {
      EXPECT_THAT(error.what(), StartsWith("cannot load " KORVELIN_LIBTIFF_SONAME ": "));
      EXPECT_THAT(error.what(), HasSubstr("No such file"));
    }
  }
  const PixelSize png =
      ReadPixelSize(std::filesystem::path(KORVELIN_HOST_FIXTURES) / "picture.png");
  EXPECT_EQ(png.width, 4);
  EXPECT_EQ(png.height, 2);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace korvelin::engine::testing
