// The fontconfig functions the font library lists and matches the system's fonts with, and
// where they come from.
//
// On Linux fontconfig is loaded when the system's fonts are first looked at
// (font_libraries_posix.cpp): linked into the program, it and the libraries it needs (expat,
// FreeType) would be mapped and relocated at every start of every command and every batch
// worker, while most drawings find their fonts without it. The Windows build hands out the
// functions of its own fontconfig.h (windows/engine/fontconfig_library_windows.cpp).
#pragma once

#include <fontconfig/fontconfig.h>

#include <string>

namespace korvelin::engine::fonts {

struct FontconfigLibrary {
  decltype(&FcInit) init = nullptr;
  decltype(&FcPatternCreate) patternCreate = nullptr;
  decltype(&FcPatternDestroy) patternDestroy = nullptr;
  decltype(&FcPatternAddString) patternAddString = nullptr;
  decltype(&FcPatternAddInteger) patternAddInteger = nullptr;
  decltype(&FcPatternAddBool) patternAddBool = nullptr;
  decltype(&FcPatternGetString) patternGetString = nullptr;
  decltype(&FcPatternGetInteger) patternGetInteger = nullptr;
  decltype(&FcConfigSubstitute) configSubstitute = nullptr;
  decltype(&FcDefaultSubstitute) defaultSubstitute = nullptr;
  decltype(&FcFontMatch) fontMatch = nullptr;
  decltype(&FcObjectSetBuild) objectSetBuild = nullptr;
  decltype(&FcObjectSetDestroy) objectSetDestroy = nullptr;
  decltype(&FcFontList) fontList = nullptr;
  decltype(&FcFontSetDestroy) fontSetDestroy = nullptr;
  // Why the functions cannot be used ("cannot load libfontconfig.so.1: REASON", or "NAME has no
  // FUNCTION"); empty when they can.
  std::string failure;
};

// The functions, found on the first call and kept for the process; safe from any thread. When
// `failure` is set, none of them is to be called.
const FontconfigLibrary& Fontconfig();

}  // namespace korvelin::engine::fonts
