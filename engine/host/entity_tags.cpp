#include "engine/host/entity_tags.h"

#include "core/utf8.h"

#include <cmath>
#include <stdexcept>

namespace korvelin::engine {

using dxf::NewTag;

namespace {

void AddPoint(std::vector<NewTag>& tags, int code, const geometry::Vec3& p) {
  tags.push_back(NewTag::Real(code, p.x));
  tags.push_back(NewTag::Real(code + 10, p.y));
  tags.push_back(NewTag::Real(code + 20, p.z));
}

// 0 TYPE, 5 handle, 330 owner, 100 AcDbEntity, [67 1], 8 layer.
std::vector<NewTag> EntityHead(const char* type, std::uint64_t handle, std::uint64_t owner,
                               drawing::SpaceKind space, const std::string& layer) {
  std::vector<NewTag> tags{NewTag::String(0, type), NewTag::Handle(5, handle),
                           NewTag::Handle(330, owner), NewTag::String(100, "AcDbEntity")};
  if (space == drawing::SpaceKind::kPaper) tags.push_back(NewTag::Integer(67, 1));
  tags.push_back(NewTag::String(8, layer));
  return tags;
}

}  // namespace

std::vector<std::string> SplitUtf8(const std::string& text, std::size_t size) {
  std::vector<std::string> pieces;
  std::string piece;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size();) {
    // Whole characters only; a malformed byte counts as one character of its own.
    const std::size_t start = i;
    utf8::Next(text, i);
    const std::size_t length = i - start;
    i = start;
    if (characters == size) {
      pieces.push_back(std::move(piece));
      piece.clear();
      characters = 0;
    }
    piece.append(text, i, length);
    ++characters;
    i += length;
  }
  pieces.push_back(std::move(piece));
  return pieces;
}

std::vector<NewTag> MTextTags(const AddedMText& mtext) {
  std::vector<NewTag> tags =
      EntityHead("MTEXT", mtext.handle, mtext.owner, mtext.space, mtext.layer);
  tags.push_back(NewTag::String(100, "AcDbMText"));
  AddPoint(tags, 10, mtext.insertion);
  tags.push_back(NewTag::Real(40, mtext.height));
  tags.push_back(NewTag::Real(41, mtext.width));
  tags.push_back(NewTag::Integer(71, 1));  // attached at the top-left corner
  tags.push_back(NewTag::Integer(72, 1));  // left to right
  // 250 characters per 3 chunk, the rest in the final 1.
  std::vector<std::string> chunks = SplitUtf8(mtext.text, 250);
  for (std::size_t i = 0; i + 1 < chunks.size(); ++i) tags.push_back(NewTag::String(3, chunks[i]));
  tags.push_back(NewTag::String(1, chunks.back()));
  AddPoint(tags, 11, {std::cos(mtext.rotation), std::sin(mtext.rotation), 0.0});
  return tags;
}

std::vector<NewTag> ImageTags(const AddedImage& image, int versionNumber) {
  std::vector<NewTag> tags =
      EntityHead("IMAGE", image.handle, image.owner, image.space, image.layer);
  tags.push_back(NewTag::String(100, "AcDbRasterImage"));
  tags.push_back(NewTag::Integer(90, 0));
  AddPoint(tags, 10, image.insertion);
  AddPoint(tags, 11, image.u);
  AddPoint(tags, 12, image.v);
  tags.push_back(NewTag::Real(13, image.pixelsU));
  tags.push_back(NewTag::Real(23, image.pixelsV));
  tags.push_back(NewTag::Handle(340, image.imageDef));
  tags.push_back(NewTag::Integer(70, 3));  // shown, also when not aligned with the screen
  tags.push_back(NewTag::Integer(280, 0));
  tags.push_back(NewTag::Integer(281, 50));
  tags.push_back(NewTag::Integer(282, 50));
  tags.push_back(NewTag::Integer(283, 0));
  tags.push_back(NewTag::Handle(360, image.reactor));
  tags.push_back(NewTag::Integer(71, 1));  // rectangular clip boundary
  tags.push_back(NewTag::Integer(91, 2));
  tags.push_back(NewTag::Real(14, -0.5));
  tags.push_back(NewTag::Real(24, -0.5));
  tags.push_back(NewTag::Real(14, image.pixelsU - 0.5));
  tags.push_back(NewTag::Real(24, image.pixelsV - 0.5));
  if (versionNumber >= 1024) tags.push_back(NewTag::Integer(290, 0));
  return tags;
}

std::vector<NewTag> ImageDefTags(std::uint64_t handle, std::uint64_t imageDictionary,
                                 std::uint64_t reactor, const std::string& path, int pixelsU,
                                 int pixelsV) {
  return {NewTag::String(0, "IMAGEDEF"),
          NewTag::Handle(5, handle),
          NewTag::String(102, "{ACAD_REACTORS"),
          NewTag::Handle(330, imageDictionary),
          NewTag::Handle(330, reactor),
          NewTag::String(102, "}"),
          NewTag::Handle(330, imageDictionary),
          NewTag::String(100, "AcDbRasterImageDef"),
          NewTag::Integer(90, 0),
          NewTag::String(1, path),
          NewTag::Real(10, pixelsU),
          NewTag::Real(20, pixelsV),
          NewTag::Real(11, 1.0),
          NewTag::Real(21, 1.0),
          NewTag::Integer(280, 1),
          NewTag::Integer(281, 0)};
}

std::vector<NewTag> ImageDefReactorTags(std::uint64_t handle, std::uint64_t image) {
  return {NewTag::String(0, "IMAGEDEF_REACTOR"),
          NewTag::Handle(5, handle),
          NewTag::Handle(330, image),
          NewTag::String(100, "AcDbRasterImageDefReactor"),
          NewTag::Integer(90, 2),
          NewTag::Handle(330, image)};
}

std::vector<NewTag> DictionaryTags(std::uint64_t handle, std::uint64_t owner) {
  return {NewTag::String(0, "DICTIONARY"), NewTag::Handle(5, handle), NewTag::Handle(330, owner),
          NewTag::String(100, "AcDbDictionary"), NewTag::Integer(281, 1)};
}

std::vector<NewTag> RasterVariablesTags(std::uint64_t handle, std::uint64_t rootDictionary) {
  return {NewTag::String(0, "RASTERVARIABLES"),
          NewTag::Handle(5, handle),
          NewTag::String(102, "{ACAD_REACTORS"),
          NewTag::Handle(330, rootDictionary),
          NewTag::String(102, "}"),
          NewTag::Handle(330, rootDictionary),
          NewTag::String(100, "AcDbRasterVariables"),
          NewTag::Integer(90, 0),
          NewTag::Integer(70, 0),
          NewTag::Integer(71, 1),
          NewTag::Integer(72, 0)};
}

const std::vector<std::string>& ImageClassNames() {
  static const std::vector<std::string> kNames{"RASTERVARIABLES", "IMAGE", "IMAGEDEF",
                                               "IMAGEDEF_REACTOR"};
  return kNames;
}

std::vector<NewTag> ImageClassTags(const std::string& dxfName, int versionNumber) {
  struct ClassRow {
    const char* dxfName;
    const char* cppName;
    int proxyFlags;
    int isEntity;
  };
  static constexpr ClassRow kRows[] = {
      {"RASTERVARIABLES", "AcDbRasterVariables", 0, 0},
      {"IMAGE", "AcDbRasterImage", 2175, 1},
      {"IMAGEDEF", "AcDbRasterImageDef", 0, 0},
      {"IMAGEDEF_REACTOR", "AcDbRasterImageDefReactor", 1, 0},
  };
  for (const ClassRow& row : kRows) {
    if (dxfName != row.dxfName) continue;
    std::vector<NewTag> tags{NewTag::String(0, "CLASS"), NewTag::String(1, row.dxfName),
                             NewTag::String(2, row.cppName), NewTag::String(3, "ISM"),
                             NewTag::Integer(90, row.proxyFlags)};
    if (versionNumber >= 1018) tags.push_back(NewTag::Integer(91, 0));
    tags.push_back(NewTag::Integer(280, 0));
    tags.push_back(NewTag::Integer(281, row.isEntity));
    return tags;
  }
  throw std::invalid_argument("no image class named " + dxfName);
}

}  // namespace korvelin::engine
