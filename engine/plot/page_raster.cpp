/*
 * Turns a picture file and its four corners on the page into an upright raster with two corners. A
 * picture off the page is dropped before its file is touched; the file's size and then its
 * header's pixel count are checked before anything is decoded. An upright PNG or JPEG inside the
 * area leaves early with its own bytes, and the rest is sampled cell by cell through the inverse
 * of the corner mapping and encoded as PNG. `problem` is cleared at the start, so an empty result
 * with an empty `problem` means there was nothing to show.
 */
#include "engine/plot/page_raster.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <tuple>
#include <vector>

namespace korvelin::engine::plot {

namespace {

// Corners closer than this (mm) to upright count as upright.
constexpr double kUprightTolerance = 1e-6;

bool IsPng(std::string_view bytes) { return bytes.starts_with("\x89PNG\r\n\x1a\n"); }
bool IsJpeg(std::string_view bytes) { return bytes.starts_with("\xFF\xD8\xFF"); }

std::optional<std::string> ReadPicture(const std::string& path, std::string& problem) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error) {
    problem = "picture " + path + " cannot be read: " + error.message();
    return std::nullopt;
  }
  if (!std::filesystem::is_regular_file(status)) {
    problem = "picture " + path + " is not a regular file";
    return std::nullopt;
  }
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  // Checked before the string is allocated, so an oversized file costs no memory.
  if (error || size > kMaxPictureBytes) {
    problem = "picture " + path +
              (error ? " cannot be read: " + error.message()
                     : " is larger than " + std::to_string(kMaxPictureBytes >> 20) + " MiB");
    return std::nullopt;
  }
  // Cleared so that the message below cannot report an error left by an earlier call.
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  // A file that shrank since its size was taken fails here instead of coming back padded with
  // zeros.
  if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
    problem = "picture " + path + " cannot be read: " + std::generic_category().message(errno);
    return std::nullopt;
  }
  return bytes;
}

// Callback for stbi_write_png_to_func; `context` is the string that collects the encoded bytes,
// appended piece by piece.
void AppendToString(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                             static_cast<std::size_t>(size));
}

}  // namespace

std::optional<PageRaster> PlacePicture(const std::array<Vec2, 4>& corners, const std::string& path,
                                       double pageWidthMm, double pageHeightMm,
                                       std::string& problem) {
  geometry::Box page;
  page.Extend(0.0, 0.0);
  page.Extend(pageWidthMm, pageHeightMm);
  return PlacePicture(corners, path, page, problem);
}

std::optional<PageRaster> PlacePicture(const std::array<Vec2, 4>& corners, const std::string& path,
                                       const geometry::Box& page, std::string& problem) {
  problem.clear();
  geometry::Box box;
  for (const Vec2& corner : corners) box.Extend(corner);
  if (!page.Intersects(box)) return std::nullopt;

  std::optional<std::string> file = ReadPicture(path, problem);
  if (!file) return std::nullopt;
  int width = 0;
  int height = 0;
  int components = 0;
  const auto* data = reinterpret_cast<const stbi_uc*>(file->data());
  // Fits an int, because ReadPicture refuses files above 64 MiB.
  const int length = static_cast<int>(file->size());
  if (stbi_info_from_memory(data, length, &width, &height, &components) == 0) {
    problem = "picture " + path + " cannot be decoded: " + stbi_failure_reason();
    return std::nullopt;
  }
  // Multiplied in 64 bits, since two large int sides could overflow their product.
  if (width <= 0 || height <= 0 ||
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxPicturePixels) {
    problem = "picture " + path + " has " + std::to_string(width) + " x " + std::to_string(height) +
              " pixels, more than " + std::to_string(kMaxPicturePixels);
    return std::nullopt;
  }

  const Vec2 u{corners[1].x - corners[0].x, corners[1].y - corners[0].y};  // along the rows
  const Vec2 v{corners[3].x - corners[0].x, corners[3].y - corners[0].y};  // up the columns
  // The sign tests matter: a half turn has both sides axis-parallel too, but with negative
  // lengths, and must be resampled.
  const bool upright = std::fabs(u.y) <= kUprightTolerance && std::fabs(v.x) <= kUprightTolerance &&
                       u.x > 0.0 && v.y > 0.0;
  if (upright && page.Contains(box) && (IsPng(*file) || IsJpeg(*file))) {
    PageRaster raster;
    raster.encoding = IsPng(*file) ? PageRaster::Encoding::kPng : PageRaster::Encoding::kJpeg;
    raster.bytes = std::move(*file);
    raster.columns = width;
    raster.rows = height;
    raster.lowerLeft = corners[0];
    raster.upperRight = corners[2];
    raster.asFiled = true;
    return raster;
  }

  // The signed area of the picture on the page, negative for a mirrored one. It is the divisor of
  // the inverse mapping below, so a collapsed picture has to stop here.
  const double det = u.x * v.y - u.y * v.x;
  if (!std::isfinite(det) || std::fabs(det) < 1e-18) {
    problem = "picture " + path + " has no area on the page";
    return std::nullopt;
  }
  // The grid: as fine as the picture's finer pixel side, anchored at the picture's own
  // lower-left extreme so that quarter turns land on whole pixels.
  const double pixelU = std::hypot(u.x, u.y) / width;
  const double pixelV = std::hypot(v.x, v.y) / height;
  double cell = std::min(pixelU, pixelV);
  geometry::Box kept;  // the part on the page
  kept.minX = std::max(box.minX, page.minX);
  kept.minY = std::max(box.minY, page.minY);
  kept.maxX = std::min(box.maxX, page.maxX);
  kept.maxY = std::min(box.maxY, page.maxY);
  // Cell indices covering [from, to], counted from `origin`. With 0.5 mm cells, an edge 10 mm in
  // is index 20; the 1e-9 keeps a quotient of 19.9999999999 from dropping to 19, and likewise
  // keeps the upper end from gaining an empty cell.
  const auto span = [&](double from, double to, double origin) {
    return std::pair{std::floor((from - origin) / cell + 1e-9),
                     std::ceil((to - origin) / cell - 1e-9)};
  };
  auto [i0, i1] = span(kept.minX, kept.maxX, box.minX);
  auto [j0, j1] = span(kept.minY, kept.maxY, box.minY);
  // Pixels that are not square can ask for more cells than the picture has pixels. A 100 x 100 mm
  // picture of 10000 x 1000 pixels starts with 0.01 mm cells, 100 million of them; one doubling
  // gives 5000 x 5000, which fits.
  while ((i1 - i0) * (j1 - j0) > static_cast<double>(kMaxPicturePixels)) {
    cell *= 2.0;  // coarser until the grid fits the bound
    std::tie(i0, i1) = span(kept.minX, kept.maxX, box.minX);
    std::tie(j0, j1) = span(kept.minY, kept.maxY, box.minY);
  }
  // A picture that barely touches the area may span no cell; the grid keeps at least one.
  const int columns = std::max(1, static_cast<int>(i1 - i0));
  const int rows = std::max(1, static_cast<int>(j1 - j0));

  int decodedWidth = 0;
  int decodedHeight = 0;
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(data, length, &decodedWidth, &decodedHeight, &components, 4),
      stbi_image_free);
  // The limits were checked on the header's size, so a decode of another size is refused; the
  // index arithmetic below relies on `width` and `height`.
  if (!pixels || decodedWidth != width || decodedHeight != height) {
    problem = "picture " + path + " cannot be decoded: " + stbi_failure_reason();
    return std::nullopt;
  }
  // The encoded bytes are no longer needed, and `data` must not be used from here on.
  file.reset();

  // Page point -> (s, t) in the picture's unit square by the inverse of [u v].
  std::vector<stbi_uc> grid(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows) * 4,
                            0);
  for (int row = 0; row < rows; ++row) {
    // Rows of the grid run top down.
    const double y = box.minY + (j0 + (rows - 1 - row) + 0.5) * cell - corners[0].y;
    for (int column = 0; column < columns; ++column) {
      const double x = box.minX + (i0 + column + 0.5) * cell - corners[0].x;
      // Example of a quarter turn: u = (0, 10), v = (-20, 0), det = 200. The point (-5, 2) gives s
      // = 40 / 200 = 0.2 and t = 50 / 200 = 0.25, and indeed 0.2 u + 0.25 v = (-5, 2).
      const double s = (x * v.y - y * v.x) / det;
      const double t = (u.x * y - u.y * x) / det;
      // Written as a negation so that NaN is skipped too. Skipped cells keep their zero bytes and
      // stay transparent.
      if (!(s >= 0.0 && s < 1.0 && t >= 0.0 && t < 1.0)) continue;
      const int sourceColumn = std::min(width - 1, static_cast<int>(s * width));
      // t runs upwards while picture rows run down. At t = 0 the product equals `height`, one past
      // the last row, hence the min.
      const int sourceRow = std::min(height - 1, static_cast<int>((1.0 - t) * height));
      const stbi_uc* from = pixels.get() + (static_cast<std::size_t>(sourceRow) * width +
                                            static_cast<std::size_t>(sourceColumn)) *
                                               4;
      std::copy(from, from + 4,
                grid.data() + (static_cast<std::size_t>(row) * columns + column) * 4);
    }
  }
  PageRaster raster;
  raster.encoding = PageRaster::Encoding::kPng;
  if (stbi_write_png_to_func(AppendToString, &raster.bytes, columns, rows, 4, grid.data(),
                             columns * 4) == 0) {
    problem = "picture " + path + " cannot be encoded as PNG";
    return std::nullopt;
  }
  raster.columns = columns;
  raster.rows = rows;
  // The grid's outer cells may reach a fraction of a cell off the page, which logical
  // coordinates cannot hold: their edge is pulled onto the page's.
  raster.lowerLeft = {std::max(page.minX, box.minX + i0 * cell),
                      std::max(page.minY, box.minY + j0 * cell)};
  raster.upperRight = {std::min(page.maxX, box.minX + (i0 + columns) * cell),
                       std::min(page.maxY, box.minY + (j0 + rows) * cell)};
  return raster;
}

}  // namespace korvelin::engine::plot
