#include "engine/host/image_file.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "engine/host/tiff_library.h"
#include "platform/input_file.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO_WARNINGS
#include <stb/stb_image.h>

namespace korvelin::engine {
namespace {

bool IsTiff(int fd) {
  unsigned char head[4] = {};
  if (::pread(fd, head, sizeof head, 0) != static_cast<ssize_t>(sizeof head)) return false;
  return (head[0] == 'I' && head[1] == 'I' && (head[2] == 42 || head[2] == 43) && head[3] == 0) ||
         (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && (head[3] == 42 || head[3] == 43));
}

// libtiff reports through process-wide handlers that print to standard error; the reason of a
// failure is given by the error below instead.
void SilenceLibtiff(const TiffLibrary& tiff) {
  static std::once_flag once;
  std::call_once(once, [&tiff] {
    tiff.setErrorHandler(nullptr);
    tiff.setWarningHandler(nullptr);
  });
}

PixelSize TiffSize(int fd, const std::filesystem::path& file) {
  const TiffLibrary& library = Tiff();
  if (!library.failure.empty()) throw std::runtime_error(library.failure);
  SilenceLibtiff(library);
  // TIFFClose closes the descriptor it was given, so it gets one of its own.
  const int own = ::dup(fd);
  if (own < 0) throw std::runtime_error(platform::ErrorText(errno));
  std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(library.fdOpen(own, file.c_str(), "r"),
                                              library.close);
  if (!tiff) {
    ::close(own);
    throw std::runtime_error("not a readable picture (damaged TIFF header)");
  }
  std::uint32_t width = 0, height = 0;
  if (library.getField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) != 1 ||
      library.getField(tiff.get(), TIFFTAG_IMAGELENGTH, &height) != 1) {
    throw std::runtime_error("not a readable picture (TIFF without its size)");
  }
  if (width == 0 || height == 0) throw std::runtime_error("the picture has no pixels");
  if (width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) {
    throw std::runtime_error("the picture is larger than 2^31 pixels on a side");
  }
  return PixelSize{static_cast<int>(width), static_cast<int>(height)};
}

}  // namespace

std::optional<std::filesystem::path> FindImageFile(const std::string& name,
                                                   const std::filesystem::path& drawingFolder) {
  if (name.empty()) return std::nullopt;
  const std::filesystem::path given(name);
  std::error_code error;
  // Anything that exists is found, so that a folder or a FIFO is refused for what it is when
  // it is read, instead of being "not found".
  if (given.is_absolute()) {
    if (std::filesystem::exists(given, error)) return given.lexically_normal();
    return std::nullopt;
  }
  const std::filesystem::path besideDrawing =
      std::filesystem::absolute(drawingFolder / given, error).lexically_normal();
  if (!error && std::filesystem::exists(besideDrawing, error)) return besideDrawing;
  if (std::filesystem::exists(given, error)) {
    const std::filesystem::path found = std::filesystem::absolute(given, error).lexically_normal();
    if (!error) return found;
  }
  return std::nullopt;
}

PixelSize ReadPixelSize(const std::filesystem::path& file) {
  platform::InputFile input;
  try {
    input = platform::InputFile::Open(file, "picture", file.string());
  } catch (const platform::InputFileError& error) {
    // The caller names the file; the reason is what follows "cannot open picture NAME: ".
    const std::string text = error.what();
    const std::string prefix = "cannot open picture " + file.string() + ": ";
    throw std::runtime_error(text.rfind(prefix, 0) == 0 ? text.substr(prefix.size()) : text);
  }
  if (IsTiff(input.Descriptor())) return TiffSize(input.Descriptor(), file);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(::fdopen(input.Descriptor(), "rb"),
                                                         &std::fclose);
  if (!stream) throw std::runtime_error(platform::ErrorText(errno));
  input.Release();  // the stream closes it now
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
