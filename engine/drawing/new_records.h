// The tags of the records the drawing tier adds: APPID records and dictionary entries for the
// Drawing itself; multi-line text, raster images with their image definitions and reactors, the
// image dictionary, raster variables and the CLASS records an image needs, for the host.
//
// Pure functions from values to tags, written from the field tables of record_fields.h (R2000
// and later layouts unless a version is given); they decide nothing about where the tags go.
// Safe to call from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/drawing/records.h"
#include "engine/dxf/tag.h"

namespace korvelin::engine::drawing {

// An MTEXT as the values its tags are made from.
struct NewMText {
  SpaceKind space = SpaceKind::kModel;
  std::uint64_t handle = 0;
  std::uint64_t owner = 0;
  std::string layer = "0";
  Vec3 insertion;
  double width = 0.0;
  double height = 2.5;
  double rotation = 0.0;  // radians, counterclockwise
  std::string text;       // UTF-8, inline format codes kept
};

// An IMAGE with the handles of its image definition and reactor.
struct NewImage {
  SpaceKind space = SpaceKind::kModel;
  std::uint64_t handle = 0;
  std::uint64_t owner = 0;
  std::string layer = "0";
  std::uint64_t imageDef = 0;
  std::uint64_t reactor = 0;
  Vec3 insertion;  // outer lower-left corner
  Vec3 u;          // one pixel along the bottom edge
  Vec3 v;          // one pixel along the left edge
  int pixelsU = 0;
  int pixelsV = 0;
};

// An APPID record named `name`; R12 files (`versionNumber` 1009) get neither handle nor owner.
std::vector<dxf::NewTag> AppIdTags(std::string_view name, int versionNumber, std::uint64_t handle,
                                   std::uint64_t table);

// The two tags of a dictionary entry mapping `name` to `entry`.
std::vector<dxf::NewTag> DictionaryEntryTags(std::string_view name, std::uint64_t entry);

// MTEXT with its text in 3-chunks of 250 characters and a final 1, the direction as 11/21/31
// (which wins over 50 for every reader).
std::vector<dxf::NewTag> MTextTags(const NewMText& mtext);

// IMAGE with the default clip boundary of the whole picture; 290 is written for R2010 and later
// (`versionNumber` as in $ACADVER without "AC": 1024 and up).
std::vector<dxf::NewTag> ImageTags(const NewImage& image, int versionNumber);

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
// R2004 and later (1018 and up) carry the instance count 91. Throws std::invalid_argument for
// another name.
std::vector<dxf::NewTag> ImageClassTags(const std::string& dxfName, int versionNumber);
// The four class names an image needs, in the order they are added.
const std::vector<std::string>& ImageClassNames();

// Splits UTF-8 text into pieces of at most `size` characters, never inside a character.
std::vector<std::string> SplitUtf8(const std::string& text, std::size_t size);

}  // namespace korvelin::engine::drawing
