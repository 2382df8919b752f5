#include <dlfcn.h>

#include "engine/host/tiff_library.h"

// The name libtiff is loaded by: its SONAME, read from the library the build found.
#ifndef KORVELIN_LIBTIFF_SONAME
#error "KORVELIN_LIBTIFF_SONAME names libtiff's shared library (engine/host/CMakeLists.txt)"
#endif

namespace korvelin::engine {
namespace {

constexpr const char* kLibtiffName = KORVELIN_LIBTIFF_SONAME;

template <typename Fn>
void Resolve(void* library, const char* name, Fn& fn, std::string& failure) {
  fn = reinterpret_cast<Fn>(::dlsym(library, name));
  if (!fn && failure.empty()) failure = std::string(kLibtiffName) + " has no " + name;
}

}  // namespace

const TiffLibrary& Tiff() {
  static const TiffLibrary library = [] {
    TiffLibrary l;
    // Never closed: the functions are kept for the process.
    void* handle = ::dlopen(kLibtiffName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = ::dlerror();
      l.failure = std::string("cannot load ") + kLibtiffName + ": " + (why ? why : "");
      return l;
    }
    Resolve(handle, "TIFFSetErrorHandler", l.setErrorHandler, l.failure);
    Resolve(handle, "TIFFSetWarningHandler", l.setWarningHandler, l.failure);
    Resolve(handle, "TIFFFdOpen", l.fdOpen, l.failure);
    Resolve(handle, "TIFFClose", l.close, l.failure);
    Resolve(handle, "TIFFGetField", l.getField, l.failure);
    return l;
  }();
  return library;
}

}  // namespace korvelin::engine
