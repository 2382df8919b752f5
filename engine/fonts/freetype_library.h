// The FreeType functions the outline faces are read and measured with, and where they come from.
//
// On Linux FreeType is loaded when the first TrueType or OpenType face is opened
// (font_libraries_posix.cpp): linked into the program, it and the libraries it needs (libpng,
// brotli) would be mapped and relocated at every start of every command and every batch worker,
// while most drawings measure their texts with shape fonts only. The Windows build reads no
// outline faces (windows/engine/outline_face_windows.cpp) and has no table.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_TRUETYPE_TABLES_H

#include <string>

namespace korvelin::engine::fonts {

struct FreeTypeLibrary {
  decltype(&FT_Init_FreeType) initFreeType = nullptr;
  decltype(&FT_Done_FreeType) doneFreeType = nullptr;
  decltype(&FT_New_Face) newFace = nullptr;
  decltype(&FT_Done_Face) doneFace = nullptr;
  decltype(&FT_Select_Charmap) selectCharmap = nullptr;
  decltype(&FT_Get_Char_Index) getCharIndex = nullptr;
  decltype(&FT_Load_Glyph) loadGlyph = nullptr;
  decltype(&FT_Get_Kerning) getKerning = nullptr;
  decltype(&FT_Get_Sfnt_Table) getSfntTable = nullptr;
  decltype(&FT_Outline_Get_BBox) outlineGetBBox = nullptr;
  // Why the functions cannot be used ("cannot load libfreetype.so.6: REASON", or "NAME has no
  // FUNCTION"); empty when they can.
  std::string failure;
};

// The functions of the library loaded by `name`: a library that cannot be loaded, or lacks one
// of them, gives a table with `failure` set, whose functions are not to be called.
FreeTypeLibrary LoadFreeType(const char* name);

// The functions of the FreeType the build found, loaded on the first call and kept for the
// process; safe from any thread.
const FreeTypeLibrary& FreeType();

}  // namespace korvelin::engine::fonts
