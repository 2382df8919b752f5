// The Windows build has no fontconfig: the functions are those of its own fontconfig.h
// (windows/engine/include/), always there. It reads no outline faces, so it has no FreeType
// table (outline_face_windows.cpp).
#include "engine/fonts/fontconfig_library.h"

namespace korvelin::engine::fonts {

const FontconfigLibrary& Fontconfig() {
  static const FontconfigLibrary library = [] {
    FontconfigLibrary l;
    l.init = &FcInit;
    l.patternCreate = &FcPatternCreate;
    l.patternDestroy = &FcPatternDestroy;
    l.patternAddString = &FcPatternAddString;
    l.patternAddInteger = &FcPatternAddInteger;
    l.patternAddBool = &FcPatternAddBool;
    l.patternGetString = &FcPatternGetString;
    l.patternGetInteger = &FcPatternGetInteger;
    l.configSubstitute = &FcConfigSubstitute;
    l.defaultSubstitute = &FcDefaultSubstitute;
    l.fontMatch = &FcFontMatch;
    l.objectSetBuild = &FcObjectSetBuild;
    l.objectSetDestroy = &FcObjectSetDestroy;
    l.fontList = &FcFontList;
    l.fontSetDestroy = &FcFontSetDestroy;
    return l;
  }();
  return library;
}

}  // namespace korvelin::engine::fonts
