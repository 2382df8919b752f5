// Finding a raster image file and reading its size in pixels, for AddRaster.
//
// Only the file's header is read: TIFF (common for scanned signatures) through libtiff, loaded
// when the first TIFF is measured (tiff_library.h; when it cannot be, the error says so), and
// PNG, JPEG, BMP, GIF, TGA, PSD, HDR, PIC and PNM through stb_image's stbi_info. The picture itself
// is never decoded; drawings keep a reference to the file, by the absolute path it was found at.
// The file is opened as an input of the platform (platform/input_file.h): a directory, FIFO or
// device is refused with what it is. Safe to call from any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace korvelin::engine {

struct PixelSize {
  int width = 0;
  int height = 0;
};

// Where the image named `name` is read from, as an absolute path: an absolute name as it is; a
// relative name in the drawing's folder when something of that name is there, else relative to
// the current directory. nullopt when nothing exists at either place.
std::optional<std::filesystem::path> FindImageFile(const std::string& name,
                                                   const std::filesystem::path& drawingFolder);

// The picture's size in pixels. Throws std::runtime_error with the reason when the file cannot
// be opened, is not a regular file, or is not a picture of a known format.
PixelSize ReadPixelSize(const std::filesystem::path& file);

}  // namespace korvelin::engine
