// The DXF tags of the entities and objects the host adapter adds: multi-line text, raster
// images, their image definitions and reactors, the image dictionary and raster variables, and
// the CLASS records an image needs.
//
// Pure functions from values to tags (R2000 and later layouts); they decide nothing about where
// the tags go. Safe to call from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/dxf/tag.h"
#include "engine/host/document_state.h"

namespace korvelin::engine {

// MTEXT with its text in 3-chunks of 250 characters and a final 1, the direction as 11/21/31
// (which wins over 50 for every reader).
std::vector<dxf::NewTag> MTextTags(const AddedMText& mtext);

// IMAGE with the default clip boundary of the whole picture; 290 is written for R2010 and later
// (`versionNumber` as in $ACADVER without "AC": 1024 and up).
std::vector<dxf::NewTag> ImageTags(const AddedImage& image, int versionNumber);

// IMAGEDEF owned by the image dictionary, with the image's reactor as its only reactor. The pixel
// size in units is 1 (the image has no resolution units).
std::vector<dxf::NewTag> ImageDefTags(std::uint64_t handle, std::uint64_t imageDictionary,
                                      std::uint64_t reactor, const std::string& path, int pixelsU,
                                      int pixelsV);
std::vector<dxf::NewTag> ImageDefReactorTags(std::uint64_t handle, std::uint64_t image);
// An empty DICTIONARY owned by `owner` (the ACAD_IMAGE_DICT of the root dictionary).
std::vector<dxf::NewTag> DictionaryTags(std::uint64_t handle, std::uint64_t owner);
// RASTERVARIABLES (ACAD_IMAGE_VARS): frame off, high quality, no units.
std::vector<dxf::NewTag> RasterVariablesTags(std::uint64_t handle, std::uint64_t rootDictionary);

// The CLASS record for `dxfName` (one of RASTERVARIABLES, IMAGE, IMAGEDEF, IMAGEDEF_REACTOR);
// R2004 and later (1018 and up) carry the instance count 91.
std::vector<dxf::NewTag> ImageClassTags(const std::string& dxfName, int versionNumber);
// The four class names an image needs, in the order they are added.
const std::vector<std::string>& ImageClassNames();

// Splits UTF-8 text into pieces of at most `size` characters, never inside a character.
std::vector<std::string> SplitUtf8(const std::string& text, std::size_t size);

}  // namespace korvelin::engine
