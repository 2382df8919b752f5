#include "engine/host/tiff_library.h"
#include "platform/shared_library.h"

// The name libtiff is loaded by: its SONAME, read from the library the build found.
#ifndef KORVELIN_LIBTIFF_SONAME
#error "KORVELIN_LIBTIFF_SONAME names libtiff's shared library (engine/host/CMakeLists.txt)"
#endif

namespace korvelin::engine {

const TiffLibrary& Tiff() {
  static const TiffLibrary library = [] {
    TiffLibrary l;
    platform::SharedLibrary libtiff(KORVELIN_LIBTIFF_SONAME);
    libtiff.Resolve("TIFFSetErrorHandler", l.setErrorHandler);
    libtiff.Resolve("TIFFSetWarningHandler", l.setWarningHandler);
    libtiff.Resolve("TIFFFdOpen", l.fdOpen);
    libtiff.Resolve("TIFFClose", l.close);
    libtiff.Resolve("TIFFGetField", l.getField);
    l.failure = libtiff.failure();
    return l;
  }();
  return library;
}

}  // namespace korvelin::engine
