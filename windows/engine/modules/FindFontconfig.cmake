# The Windows build's stand-in for this library (windows/engine/CMakeLists.txt defines the
# target before the engine's folders are added).
if(NOT TARGET Fontconfig::Fontconfig)
  message(FATAL_ERROR "Fontconfig::Fontconfig is defined by windows/engine/CMakeLists.txt")
endif()
set(Fontconfig_FOUND TRUE)
