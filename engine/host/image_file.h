// Finding a raster image file and reading its size in pixels, for AddRaster.
//
// Only the file's header is read (stb_image's stbi_info): PNG, JPEG, BMP, GIF, TGA, PSD, HDR, PIC
// and PNM are known. The picture itself is never decoded; drawings keep a reference to the file.
// Safe to call from any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace korvelin::engine {

struct PixelSize {
  int width = 0;
  int height = 0;
};

// Where the image named `name` is read from: an absolute name as it is; a relative name in the
// drawing's folder when a file of that name is there, else relative to the current directory.
// nullopt when no file exists at either place.
std::optional<std::filesystem::path> FindImageFile(const std::string& name,
                                                   const std::filesystem::path& drawingFolder);

// The picture's size in pixels. Throws std::runtime_error with stb_image's reason when the file
// cannot be read or is not a picture of a known format.
PixelSize ReadPixelSize(const std::filesystem::path& file);

}  // namespace korvelin::engine
