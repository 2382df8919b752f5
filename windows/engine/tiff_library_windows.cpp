// The Windows build has no libtiff: the functions are those of its own tiffio.h
// (windows/engine/include/), always there.
#include "engine/host/tiff_library.h"

namespace korvelin::engine {

const TiffLibrary& Tiff() {
  static const TiffLibrary library = [] {
    TiffLibrary l;
    l.setErrorHandler = &TIFFSetErrorHandler;
    l.setWarningHandler = &TIFFSetWarningHandler;
    l.fdOpen = &TIFFFdOpen;
    l.close = &TIFFClose;
    l.getField = &TIFFGetField;
    return l;
  }();
  return library;
}

}  // namespace korvelin::engine
