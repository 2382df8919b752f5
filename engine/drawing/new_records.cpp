/*
 * Builds the tag lists of records to be added to a drawing: text, images with the objects they
 * depend on, dictionaries, application ids and classes. The functions only return tags, in the
 * order they are to be written; handles are chosen by the caller. An image spans several records
 * that name each other by handle, so the caller must pass the same image, definition and reactor
 * handles to each builder. Head, AppendReactors and EntityHead write the openings the records
 * share.
 */
#include "engine/drawing/new_records.h"

#include <cmath>
#include <initializer_list>
#include <stdexcept>

#include "core/utf8.h"
#include "engine/drawing/record_fields.h"
#include "engine/dxf/group_code.h"

namespace korvelin::engine::drawing {

using dxf::NewTag;

namespace {

// 0 TYPE, 5 handle.
std::vector<NewTag> Head(std::string_view type, std::uint64_t handle) {
  return {NewTag::String(dxf::kStructureCode, type), NewTag::Handle(dxf::kHandleCode, handle)};
}

// 102 {ACAD_REACTORS, a 330 per reactor, 102 }.
void AppendReactors(std::vector<NewTag>& tags, std::initializer_list<std::uint64_t> reactors) {
  // Goes after Head and before the record's own owner tag. Reactors and owner share the code 330,
  // and the braces are what tells them apart.
  tags.push_back(NewTag::String(dxf::kAppDataCode, "{ACAD_REACTORS"));
  for (std::uint64_t r : reactors) tags.push_back(NewTag::Handle(dxf::kOwnerCode, r));
  tags.push_back(NewTag::String(dxf::kAppDataCode, "}"));
}

// 0 TYPE, 5 handle, 330 owner, 100 AcDbEntity, [67 1], 8 layer.
std::vector<NewTag> EntityHead(std::string_view type, std::uint64_t handle, std::uint64_t owner,
                               SpaceKind space, const std::string& layer) {
  std::vector<NewTag> tags = Head(type, handle);
  tags.push_back(NewTag::Handle(dxf::kOwnerCode, owner));
  tags.push_back(NewTag::String(dxf::kSubclassCode, "AcDbEntity"));
  // Model space gets no tag, since a DXF entity without a 67 is in model space.
  if (space == SpaceKind::kPaper) tags.push_back(entity_fields::kSpace.Tag(1));
  tags.push_back(entity_fields::kLayer.Tag(layer));
  return tags;
}

}  // namespace

std::vector<NewTag> AppIdTags(std::string_view name, int versionNumber, std::uint64_t handle,
                              std::uint64_t table) {
  std::vector<NewTag> tags = {NewTag::String(dxf::kStructureCode, "APPID")};
  // Up to version 1009 the record is just its type, name and flags; handle and table are then
  // ignored. That is why this list does not start from Head, which would write the handle
  // regardless.
  if (versionNumber > 1009) {
    tags.push_back(NewTag::Handle(dxf::kHandleCode, handle));
    tags.push_back(NewTag::Handle(dxf::kOwnerCode, table));
    tags.push_back(NewTag::String(dxf::kSubclassCode, "AcDbSymbolTableRecord"));
    tags.push_back(NewTag::String(dxf::kSubclassCode, "AcDbRegAppTableRecord"));
  }
  tags.push_back(appid_fields::kName.Tag(name));
  tags.push_back(appid_fields::kFlags.Tag(0));
  return tags;
}

// The order matters: in a DICTIONARY, an entry's handle belongs to the name tag before it.
std::vector<NewTag> DictionaryEntryTags(std::string_view name, std::uint64_t entry) {
  return {dictionary_fields::kEntryName.Tag(name), dictionary_fields::kEntry.Tag(entry)};
}

// Cuts text into pieces of size characters, counted as characters and not bytes. A piece is closed
// only when a further character arrives, so with size 2 five characters give 2, 2 and 1, and four
// give 2 and 2 with no empty tail. Empty text gives one empty piece, so the result has at least
// one element.
std::vector<std::string> SplitUtf8(const std::string& text, std::size_t size) {
  std::vector<std::string> pieces;
  std::string piece;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size();) {
    // Whole characters only; a malformed byte counts as one character of its own.
    const std::size_t start = i;
    // Only the distance Next moves i is used. The index is then set back and the source bytes are
    // copied as they are, malformed ones included.
    utf8::Next(text, i);
    const std::size_t length = i - start;
    i = start;
    if (characters == size) {
      pieces.push_back(std::move(piece));
      // A moved-from string has unspecified content, so it is emptied explicitly before it is
      // filled again.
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

std::vector<NewTag> MTextTags(const NewMText& mtext) {
  namespace mf = mtext_fields;
  std::vector<NewTag> tags =
      EntityHead("MTEXT", mtext.handle, mtext.owner, mtext.space, mtext.layer);
  tags.push_back(NewTag::String(dxf::kSubclassCode, "AcDbMText"));
  mf::kInsert.Append(tags, mtext.insertion);
  tags.push_back(mf::kHeight.Tag(mtext.height));
  tags.push_back(mf::kReferenceWidth.Tag(mtext.width));
  tags.push_back(mf::kAttachment.Tag(1));        // attached at the top-left corner
  tags.push_back(mf::kDrawingDirection.Tag(1));  // left to right
  // 250 characters per 3 chunk, the rest in the final 1.
  std::vector<std::string> chunks = SplitUtf8(mtext.text, 250);
  // Stops one short of the end, because the last piece belongs in the closing text tag. 600
  // characters give two chunks of 250 and a final 100; 250 or fewer give no chunk at all. back()
  // relies on SplitUtf8 returning at least one piece.
  for (std::size_t i = 0; i + 1 < chunks.size(); ++i) tags.push_back(mf::kTextChunk.Tag(chunks[i]));
  tags.push_back(mf::kText.Tag(chunks.back()));
  // The rotation is in radians and is written as a unit direction vector: 0 gives (1, 0, 0).
  mf::kDirection.Append(tags, {std::cos(mtext.rotation), std::sin(mtext.rotation), 0.0});
  return tags;
}

std::vector<NewTag> ImageTags(const NewImage& image, int versionNumber) {
  namespace imf = image_fields;
  std::vector<NewTag> tags =
      EntityHead("IMAGE", image.handle, image.owner, image.space, image.layer);
  tags.push_back(NewTag::String(dxf::kSubclassCode, "AcDbRasterImage"));
  tags.push_back(imf::kClassVersion.Tag(0));
  imf::kInsert.Append(tags, image.insertion);
  // In DXF these are the vectors of a single pixel, not of the whole picture: a u of (0.01, 0, 0)
  // with 200 pixels makes the image 2 units wide.
  imf::kU.Append(tags, image.u);
  imf::kV.Append(tags, image.v);
  tags.push_back(imf::kPixelsU.Tag(image.pixelsU));
  tags.push_back(imf::kPixelsV.Tag(image.pixelsV));
  tags.push_back(imf::kImageDef.Tag(image.imageDef));
  tags.push_back(imf::kDisplay.Tag(3));  // shown, also when not aligned with the screen
  tags.push_back(imf::kClipping.Tag(0));
  tags.push_back(imf::kBrightness.Tag(50));
  tags.push_back(imf::kContrast.Tag(50));
  tags.push_back(imf::kFade.Tag(0));
  // The link runs both ways: the reactor object must be built by ImageDefReactorTags with this
  // image's handle.
  tags.push_back(imf::kReactor.Tag(image.reactor));
  tags.push_back(imf::kClipType.Tag(1));  // rectangular clip boundary
  tags.push_back(imf::kClipVertexCount.Tag(2));
  // Opposite corners in pixel coordinates, where pixel centres lie on whole numbers, so the edges
  // are half a pixel out. A 200 by 100 image runs from (-0.5, -0.5) to (199.5, 99.5) and is shown
  // whole. The two points must agree with the vertex count of 2 above.
  imf::kClipVertex.Append(tags, {-0.5, -0.5, 0.0});
  imf::kClipVertex.Append(tags, {image.pixelsU - 0.5, image.pixelsV - 0.5, 0.0});
  if (versionNumber >= 1024) tags.push_back(imf::kClipMode.Tag(0));
  return tags;
}

std::vector<NewTag> ImageDefTags(std::uint64_t handle, std::uint64_t imageDictionary,
                                 std::uint64_t reactor, const std::string& path, int pixelsU,
                                 int pixelsV) {
  namespace idf = image_def_fields;
  std::vector<NewTag> tags = Head("IMAGEDEF", handle);
  // The definition names both the dictionary that lists it and the reactor of the image that uses
  // it; the dictionary is also its owner, written next.
  AppendReactors(tags, {imageDictionary, reactor});
  tags.push_back(NewTag::Handle(dxf::kOwnerCode, imageDictionary));
  tags.push_back(NewTag::String(dxf::kSubclassCode, "AcDbRasterImageDef"));
  tags.push_back(idf::kClassVersion.Tag(0));
  tags.push_back(idf::kPath.Tag(path));
  // Append takes a 3D point, so z is filled with 0.0; the field's threeD decides whether it is
  // written.
  idf::kPixels.Append(tags, {static_cast<double>(pixelsU), static_cast<double>(pixelsV), 0.0});
  idf::kPixelSize.Append(tags, {1.0, 1.0, 0.0});
  tags.push_back(idf::kLoaded.Tag(1));
  tags.push_back(idf::kResolutionUnits.Tag(0));
  return tags;
}

std::vector<NewTag> ImageDefReactorTags(std::uint64_t handle, std::uint64_t image) {
  std::vector<NewTag> tags = Head("IMAGEDEF_REACTOR", handle);
  // The image is named twice, here as owner and below in the reactor's own field.
  tags.push_back(NewTag::Handle(dxf::kOwnerCode, image));
  tags.push_back(NewTag::String(dxf::kSubclassCode, "AcDbRasterImageDefReactor"));
  tags.push_back(image_def_reactor_fields::kClassVersion.Tag(2));
  tags.push_back(image_def_reactor_fields::kImage.Tag(image));
  return tags;
}

// The dictionary starts without entries; DictionaryEntryTags makes the pair of tags for one.
std::vector<NewTag> DictionaryTags(std::uint64_t handle, std::uint64_t owner) {
  std::vector<NewTag> tags = Head("DICTIONARY", handle);
  tags.push_back(NewTag::Handle(dxf::kOwnerCode, owner));
  tags.push_back(NewTag::String(dxf::kSubclassCode, "AcDbDictionary"));
  tags.push_back(dictionary_fields::kCloning.Tag(1));
  return tags;
}

std::vector<NewTag> RasterVariablesTags(std::uint64_t handle, std::uint64_t rootDictionary) {
  namespace rvf = raster_variables_fields;
  std::vector<NewTag> tags = Head("RASTERVARIABLES", handle);
  AppendReactors(tags, {rootDictionary});
  tags.push_back(NewTag::Handle(dxf::kOwnerCode, rootDictionary));
  tags.push_back(NewTag::String(dxf::kSubclassCode, "AcDbRasterVariables"));
  tags.push_back(rvf::kClassVersion.Tag(0));
  tags.push_back(rvf::kFrame.Tag(0));
  tags.push_back(rvf::kQuality.Tag(1));
  tags.push_back(rvf::kUnits.Tag(0));
  return tags;
}

const std::vector<std::string>& ImageClassNames() {
  // Each name here needs a row in the table of ImageClassTags, which throws for a name it does not
  // have.
  static const std::vector<std::string> kNames{"RASTERVARIABLES", "IMAGE", "IMAGEDEF",
                                               "IMAGEDEF_REACTOR"};
  return kNames;
}

std::vector<NewTag> ImageClassTags(const std::string& dxfName, int versionNumber) {
  namespace cf = class_fields;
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
    // Whole names are compared, case included, so "IMAGE" does not pick the "IMAGEDEF" row.
    if (dxfName != row.dxfName) continue;
    std::vector<NewTag> tags{NewTag::String(dxf::kStructureCode, "CLASS"),
                             cf::kDxfName.Tag(row.dxfName), cf::kCppName.Tag(row.cppName),
                             cf::kApplication.Tag("ISM"), cf::kProxyFlags.Tag(row.proxyFlags)};
    // The count has its place between the proxy flags and the was-proxy flag, so it is added here
    // and not at the end; versions below 1018 go without it.
    if (versionNumber >= 1018) tags.push_back(cf::kInstanceCount.Tag(0));
    tags.push_back(cf::kWasProxy.Tag(0));
    tags.push_back(cf::kIsEntity.Tag(row.isEntity));
    return tags;
  }
  throw std::invalid_argument("no image class named " + dxfName);
}

}  // namespace korvelin::engine::drawing
