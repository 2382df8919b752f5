// The font-finding calls of the engine in the Windows build, which has no fontconfig: the system
// list is empty, so a font is found in the drawing's folder or the user's font folders, or it is
// substituted (FcInit reports that there is no configuration).
#pragma once

using FcChar8 = unsigned char;
using FcBool = int;
struct FcPattern;
struct FcObjectSet;
struct FcConfig;
struct FcFontSet {
  int nfont;
  FcPattern** fonts;
};
enum FcResult { FcResultMatch, FcResultNoMatch };
enum FcMatchKind { FcMatchPattern };

#define FcFalse 0
#define FcTrue 1
#define FC_FILE "file"
#define FC_FAMILY "family"
#define FC_INDEX "index"
#define FC_WEIGHT "weight"
#define FC_SLANT "slant"
#define FC_SCALABLE "scalable"
#define FC_WEIGHT_REGULAR 80
#define FC_WEIGHT_BOLD 200
#define FC_SLANT_ROMAN 0
#define FC_SLANT_ITALIC 100

inline FcBool FcInit() { return FcFalse; }
inline FcPattern* FcPatternCreate() { return nullptr; }
inline void FcPatternDestroy(FcPattern*) {}
inline FcObjectSet* FcObjectSetBuild(const char*, ...) { return nullptr; }
inline void FcObjectSetDestroy(FcObjectSet*) {}
inline FcFontSet* FcFontList(FcConfig*, FcPattern*, FcObjectSet*) { return nullptr; }
inline void FcFontSetDestroy(FcFontSet*) {}
inline FcResult FcPatternGetString(const FcPattern*, const char*, int, FcChar8**) {
  return FcResultNoMatch;
}
inline FcResult FcPatternGetInteger(const FcPattern*, const char*, int, int*) {
  return FcResultNoMatch;
}
inline FcBool FcPatternAddString(FcPattern*, const char*, const FcChar8*) { return FcFalse; }
inline FcBool FcPatternAddInteger(FcPattern*, const char*, int) { return FcFalse; }
inline FcBool FcPatternAddBool(FcPattern*, const char*, FcBool) { return FcFalse; }
inline FcBool FcConfigSubstitute(FcConfig*, FcPattern*, FcMatchKind) { return FcFalse; }
inline void FcDefaultSubstitute(FcPattern*) {}
inline FcPattern* FcFontMatch(FcConfig*, FcPattern*, FcResult* result) {
  if (result) *result = FcResultNoMatch;
  return nullptr;
}
