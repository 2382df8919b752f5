// The TIFF calls of the engine in the Windows build, which has no libtiff: a TIFF file's pixel
// size read from the first image directory of a classic TIFF (byte order, directory offset, the
// ImageWidth and ImageLength entries). A BigTIFF or a damaged directory does not open. Pictures
// are only measured by the engine, never decoded, so nothing else is needed.
#pragma once

#include <io.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#define TIFFTAG_IMAGEWIDTH 256
#define TIFFTAG_IMAGELENGTH 257

struct TIFF {
  int fd;
  std::uint32_t width;
  std::uint32_t height;
  bool hasWidth;
  bool hasHeight;
};

using TIFFErrorHandler = void (*)(const char*, const char*, va_list);
inline TIFFErrorHandler TIFFSetErrorHandler(TIFFErrorHandler) { return nullptr; }
inline TIFFErrorHandler TIFFSetWarningHandler(TIFFErrorHandler) { return nullptr; }

namespace korvelin_tiff {

inline bool ReadAt(int fd, std::int64_t offset, unsigned char* out, unsigned size) {
  return _lseeki64(fd, offset, SEEK_SET) == offset &&
         _read(fd, out, size) == static_cast<int>(size);
}

}  // namespace korvelin_tiff

inline TIFF* TIFFFdOpen(int fd, const wchar_t*, const char*) {
  unsigned char head[8] = {};
  if (!korvelin_tiff::ReadAt(fd, 0, head, sizeof head)) return nullptr;
  const bool little = head[0] == 'I' && head[1] == 'I';
  if (!little && !(head[0] == 'M' && head[1] == 'M')) return nullptr;
  auto u16 = [little](const unsigned char* p) -> std::uint32_t {
    return little ? p[0] | (p[1] << 8) : (p[0] << 8) | p[1];
  };
  auto u32 = [little](const unsigned char* p) -> std::uint32_t {
    return little ? p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24)
                  : (std::uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
  };
  if (u16(head + 2) != 42) return nullptr;  // BigTIFF (43) is not read
  const std::int64_t directory = u32(head + 4);
  unsigned char countBytes[2] = {};
  if (!korvelin_tiff::ReadAt(fd, directory, countBytes, 2)) return nullptr;
  const std::uint32_t count = u16(countBytes);
  TIFF* tiff = new TIFF{fd, 0, 0, false, false};
  for (std::uint32_t i = 0; i < count && i < 4096; ++i) {
    unsigned char entry[12] = {};
    if (!korvelin_tiff::ReadAt(fd, directory + 2 + 12 * std::int64_t{i}, entry, 12)) break;
    const std::uint32_t tag = u16(entry);
    const std::uint32_t type = u16(entry + 2);
    if (tag != TIFFTAG_IMAGEWIDTH && tag != TIFFTAG_IMAGELENGTH) continue;
    std::uint32_t value = 0;
    if (type == 3) {
      value = u16(entry + 8);  // SHORT
    } else if (type == 4) {
      value = u32(entry + 8);  // LONG
    } else {
      continue;
    }
    if (tag == TIFFTAG_IMAGEWIDTH) {
      tiff->width = value;
      tiff->hasWidth = true;
    } else {
      tiff->height = value;
      tiff->hasHeight = true;
    }
  }
  return tiff;
}

inline void TIFFClose(TIFF* tiff) {
  if (tiff == nullptr) return;
  _close(tiff->fd);
  delete tiff;
}

inline int TIFFGetField(TIFF* tiff, unsigned tag, std::uint32_t* value) {
  if (tag == TIFFTAG_IMAGEWIDTH && tiff->hasWidth) {
    *value = tiff->width;
    return 1;
  }
  if (tag == TIFFTAG_IMAGELENGTH && tiff->hasHeight) {
    *value = tiff->height;
    return 1;
  }
  return 0;
}
