// A raster picture made ready for an image opcode that places a picture by two axis-parallel
// corners: turned, mirrored or cut by the page as the picture's four corners on the page say.
//
// A PNG or JPEG file whose picture stands upright and wholly on the page is passed on as its
// file's bytes. Anything else (another format, a turned or mirrored picture, a picture the page
// cuts) is decoded and resampled onto an axis-parallel grid as fine as the picture's own pixels,
// nearest pixel, transparent outside the picture, cut to the page, and encoded as PNG; quarter
// turns and mirrors thus move whole pixels. Decoding is bounded: files up to kMaxPictureBytes,
// pictures and resampled grids up to kMaxPicturePixels. Pure function of its inputs: any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/plot/backend.h"

namespace korvelin::engine::plot {

inline constexpr std::uint64_t kMaxPictureBytes = std::uint64_t{64} << 20;
inline constexpr std::uint64_t kMaxPicturePixels = std::uint64_t{1} << 25;  // 32 M pixels

struct PageRaster {
  enum class Encoding { kPng, kJpeg };
  Encoding encoding = Encoding::kPng;
  std::string bytes;  // the encoded file
  int columns = 0;
  int rows = 0;
  Vec2 lowerLeft;  // paper mm
  Vec2 upperRight;
  bool asFiled = false;  // the file's own bytes, not re-encoded
};

// The picture in file `path` placed by `corners` (as Backend::Image hands them) on a page of
// `pageWidthMm` x `pageHeightMm`. Returns nothing, with the reason in `problem`, when the file
// cannot be read or decoded, or is beyond the bounds; nothing with `problem` empty when the
// picture does not reach onto the page.
std::optional<PageRaster> PlacePicture(const std::array<Vec2, 4>& corners, const std::string& path,
                                       double pageWidthMm, double pageHeightMm,
                                       std::string& problem);
// The same, cut to `area` (paper mm, within the page) instead of the whole page: a viewport's
// part of it.
std::optional<PageRaster> PlacePicture(const std::array<Vec2, 4>& corners, const std::string& path,
                                       const geometry::Box& area, std::string& problem);

}  // namespace korvelin::engine::plot
