#include "engine/host/image_file.h"

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <system_error>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO_WARNINGS
#include <stb/stb_image.h>

namespace korvelin::engine {

std::optional<std::filesystem::path> FindImageFile(const std::string& name,
                                                   const std::filesystem::path& drawingFolder) {
  if (name.empty()) return std::nullopt;
  const std::filesystem::path given(name);
  std::error_code error;
  if (given.is_absolute()) {
    if (std::filesystem::is_regular_file(given, error)) return given;
    return std::nullopt;
  }
  const std::filesystem::path besideDrawing = drawingFolder / given;
  if (std::filesystem::is_regular_file(besideDrawing, error)) return besideDrawing;
  if (std::filesystem::is_regular_file(given, error)) return std::filesystem::absolute(given);
  return std::nullopt;
}

PixelSize ReadPixelSize(const std::filesystem::path& file) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::fopen(file.c_str(), "rb"),
                                                         &std::fclose);
  if (!stream) throw std::runtime_error("the file cannot be opened");
  PixelSize size;
  int components = 0;
  if (stbi_info_from_file(stream.get(), &size.width, &size.height, &components) == 0) {
    const char* reason = stbi_failure_reason();
    throw std::runtime_error(std::string("not a readable picture (") +
                             (reason ? reason : "unknown format") + ")");
  }
  if (size.width <= 0 || size.height <= 0) throw std::runtime_error("the picture has no pixels");
  return size;
}

}  // namespace korvelin::engine
