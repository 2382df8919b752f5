/*
 * Loads FreeType and fontconfig at run time and fills one table of function pointers for each.
 * FreeType() and Fontconfig() build their table on the first call and return the same one
 * afterwards, so a failed load is not tried again. Callers test the table's failure text before
 * they use its pointers.
 */
#include "engine/fonts/fontconfig_library.h"
#include "engine/fonts/freetype_library.h"
#include "platform/shared_library.h"

// The names FreeType and fontconfig are loaded by: their SONAMEs, read from the libraries the
// build found.
#if !defined(KORVELIN_LIBFREETYPE_SONAME) || !defined(KORVELIN_LIBFONTCONFIG_SONAME)
#error "the SONAMEs of FreeType and fontconfig are set by engine/fonts/CMakeLists.txt"
#endif

namespace korvelin::engine::fonts {

FreeTypeLibrary LoadFreeType(const char* name) {
  FreeTypeLibrary l;
  // The table outlives this local object, so its pointers rely on the library staying loaded after
  // the object is destroyed.
  platform::SharedLibrary freetype(name);
  freetype.Resolve("FT_Init_FreeType", l.initFreeType);
  freetype.Resolve("FT_Done_FreeType", l.doneFreeType);
  freetype.Resolve("FT_New_Face", l.newFace);
  freetype.Resolve("FT_Done_Face", l.doneFace);
  freetype.Resolve("FT_Select_Charmap", l.selectCharmap);
  freetype.Resolve("FT_Get_Char_Index", l.getCharIndex);
  freetype.Resolve("FT_Load_Glyph", l.loadGlyph);
  freetype.Resolve("FT_Get_Kerning", l.getKerning);
  freetype.Resolve("FT_Get_Sfnt_Table", l.getSfntTable);
  freetype.Resolve("FT_Outline_Get_BBox", l.outlineGetBBox);
  // Read after the last Resolve, so that it can cover the lookups as well as the opening of the
  // library.
  l.failure = freetype.failure();
  return l;
}

const FreeTypeLibrary& FreeType() {
  // Initialization of a local static runs once even when several threads arrive together, so no
  // further lock is needed.
  static const FreeTypeLibrary library = LoadFreeType(KORVELIN_LIBFREETYPE_SONAME);
  return library;
}

const FontconfigLibrary& Fontconfig() {
  static const FontconfigLibrary library = [] {
    FontconfigLibrary l;
    platform::SharedLibrary fontconfig(KORVELIN_LIBFONTCONFIG_SONAME);
    fontconfig.Resolve("FcInit", l.init);
    fontconfig.Resolve("FcPatternCreate", l.patternCreate);
    fontconfig.Resolve("FcPatternDestroy", l.patternDestroy);
    fontconfig.Resolve("FcPatternAddString", l.patternAddString);
    fontconfig.Resolve("FcPatternAddInteger", l.patternAddInteger);
    fontconfig.Resolve("FcPatternAddBool", l.patternAddBool);
    fontconfig.Resolve("FcPatternGetString", l.patternGetString);
    fontconfig.Resolve("FcPatternGetInteger", l.patternGetInteger);
    fontconfig.Resolve("FcConfigSubstitute", l.configSubstitute);
    fontconfig.Resolve("FcDefaultSubstitute", l.defaultSubstitute);
    fontconfig.Resolve("FcFontMatch", l.fontMatch);
    fontconfig.Resolve("FcObjectSetBuild", l.objectSetBuild);
    fontconfig.Resolve("FcObjectSetDestroy", l.objectSetDestroy);
    fontconfig.Resolve("FcFontList", l.fontList);
    fontconfig.Resolve("FcFontSetDestroy", l.fontSetDestroy);
    // FontLibrary::SystemFonts takes an empty text here as success and otherwise puts the text in
    // its report.
    l.failure = fontconfig.failure();
    return l;
  }();
  return library;
}

}  // namespace korvelin::engine::fonts
