# The Windows build's stand-in for this library (windows/engine/CMakeLists.txt defines the
# target before the engine's folders are added).
if(NOT TARGET TIFF::TIFF)
  message(FATAL_ERROR "TIFF::TIFF is defined by windows/engine/CMakeLists.txt")
endif()
set(TIFF_FOUND TRUE)
