# The Windows build's stand-in for this library (windows/engine/CMakeLists.txt defines the
# target before the engine's folders are added).
if(NOT TARGET Freetype::Freetype)
  message(FATAL_ERROR "Freetype::Freetype is defined by windows/engine/CMakeLists.txt")
endif()
set(Freetype_FOUND TRUE)
