// The libtiff functions the engine measures TIFF pictures with, and where they come from.
//
// On Linux libtiff is loaded when the first TIFF picture is measured (tiff_library_posix.cpp):
// linked into the program, it and the libraries it needs (WebP, zstd, LZMA, JBIG, JPEG, LERC,
// libdeflate) would be mapped at every start of every command and every batch worker, for a
// format most runs never read. The Windows build hands out the functions of its own tiffio.h
// (windows/engine/tiff_library_windows.cpp).
#pragma once

#include <tiffio.h>

#include <string>

namespace korvelin::engine {

struct TiffLibrary {
  decltype(&TIFFSetErrorHandler) setErrorHandler = nullptr;
  decltype(&TIFFSetWarningHandler) setWarningHandler = nullptr;
  decltype(&TIFFFdOpen) fdOpen = nullptr;
  decltype(&TIFFClose) close = nullptr;
  decltype(&TIFFGetField) getField = nullptr;
  // Why the functions cannot be used ("cannot load libtiff.so.6: REASON"); empty when they can.
  std::string failure;
};

// The functions, found on the first call and kept for the process; safe from any thread. When
// `failure` is set, none of them is.
const TiffLibrary& Tiff();

}  // namespace korvelin::engine
