/*
 * Turns requests for new text and pictures into DXF tags, adds them to the live drawing, and
 * records what was added. Each add checks the drawing's version, the room left and the arguments
 * first, and only then takes handles and writes. The records kept in the shared DocumentState
 * under the new entity's id are what later edits of that entity start from, since those rebuild
 * all of its tags from the record. Image definitions are kept there too, keyed by picture file, so
 * a second placement extends the existing definition.
 */
#include "engine/host/engine_block.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/host/engine_entity.h"
#include "engine/host/entity_tags.h"
#include "engine/host/image_file.h"
#include "host/host_error.h"

namespace korvelin::engine {

namespace {

// One NaN or infinite coordinate, z included, makes the point unusable.
bool Finite(const Point& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// A DXF value cannot hold a line break; the text's own breaks become paragraph codes.
std::string WithParagraphBreaks(const std::string& text) {
  // A CR directly before an LF is dropped and the LF writes the code, so "a\r\nb" becomes "a\Pb"
  // with one break. A CR or LF on its own also gives one break.
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\r' || text[i] == '\n') {
      out += "\\P";
    } else {
      out += text[i];
    }
  }
  return out;
}

// The first version that has multi-line text and raster images (AC1015, R2000); AC1012 and
// AC1014 have them too but the engine writes R2000 layouts only.
constexpr int kFirstVersionWithImages = 1015;

// Holds no entities itself: the drawing and the records of additions live in the shared
// DocumentState, so several blocks made for one space see the same content.
class SpaceBlock : public host::AcadBlock {
 public:
  SpaceBlock(std::shared_ptr<DocumentState> document, drawing::SpaceKind space)
      : document_(std::move(document)), space_(space) {}

  std::shared_ptr<host::AcadMText> AddMText(const Point& insertionPoint, double width,
                                            const std::string& text) override {
    return HostCall("AcadBlock.AddMText", [&] {
      drawing::Drawing& drawing = document_->Live("AcadBlock.AddMText");
      RequireVersion(drawing, "AcadBlock.AddMText", "multi-line text");
      document_->RequireRoomForEntity("AcadBlock.AddMText");
      if (!Finite(insertionPoint) || !std::isfinite(width)) {
        throw host::HostError("AcadBlock.AddMText: the insertion point or width is not a number");
      }
      // Zero is let through; only widths below it are refused.
      if (width < 0.0) {
        throw host::HostError("AcadBlock.AddMText: the width " + std::to_string(width) +
                              " is negative");
      }
      AddedMText mtext;
      mtext.space = space_;
      // The owner handle has to match the space the entity is indexed in, so both come from
      // `space_`.
      mtext.owner = Owner(drawing);
      mtext.layer = drawing.HeaderText("$CLAYER", "0");
      mtext.insertion = {insertionPoint.x, insertionPoint.y, insertionPoint.z};
      mtext.width = width;
      mtext.height = drawing.HeaderDouble("$TEXTSIZE", 2.5);
      // Written as a negated comparison so that NaN is caught along with zero and negative header
      // values.
      if (!(mtext.height > 0.0)) mtext.height = 2.5;
      mtext.text = WithParagraphBreaks(text);
      mtext.handle = drawing.NewHandle();
      const drawing::EntityId id = document_->AddIndexedEntity(space_, MTextTags(mtext));
      // Rotate and SetHeight look the text up here by id; an MTEXT without a record counts as read
      // from the file and is refused. The tags are built from the record before it is moved into
      // the map.
      document_->AddedMTexts()[id] = std::move(mtext);
      return MakeMText(document_, id);
    });
  }

  // Works in three stages: checks that leave the drawing untouched, then the handles, then the
  // writes. A new check that can fail belongs before the first write, or a refused call would
  // leave parts of the image behind.
  std::shared_ptr<host::AcadRasterImage> AddRaster(const std::string& imageFileName,
                                                   const Point& insertionPoint, double scaleFactor,
                                                   double rotationAngle) override {
    return HostCall("AcadBlock.AddRaster", [&] {
      drawing::Drawing& drawing = document_->Live("AcadBlock.AddRaster");
      RequireVersion(drawing, "AcadBlock.AddRaster", "raster images");
      document_->RequireRoomForEntity("AcadBlock.AddRaster");
      if (!Finite(insertionPoint) || !std::isfinite(scaleFactor) || !std::isfinite(rotationAngle) ||
          scaleFactor <= 0.0) {
        throw host::HostError(
            "AcadBlock.AddRaster: the insertion point, scale or rotation is not usable (the "
            "scale must be a positive number)");
      }
      const std::filesystem::path folder = drawing.FullName().parent_path();
      const std::optional<std::filesystem::path> file = FindImageFile(imageFileName, folder);
      if (!file) {
        throw host::HostError("AcadBlock.AddRaster: the image file \"" + imageFileName +
                              "\" was not found (looked beside the drawing in \"" +
                              folder.string() + "\" and in the current directory)");
      }
      // One image definition per picture file: a file already placed shares its definition.
      const std::string fileKey = FileIdentity(*file);
      // Held by reference because the map is updated below; `known` stays usable until then, as
      // nothing in between inserts or erases.
      auto& definitions = document_->AddedImageDefinitions();
      const auto known = definitions.find(fileKey);
      PixelSize pixels;
      if (known != definitions.end()) {
        // A file placed before is not opened again; its pixel size comes from the first placement.
        pixels = {known->second.pixelsU, known->second.pixelsV};
      } else {
        try {
          pixels = ReadPixelSize(*file);
        } catch (const std::exception& error) {
          throw host::HostError("AcadBlock.AddRaster: the image file \"" + file->string() +
                                "\" cannot be read: " + error.what());
        }
      }
      const std::uint64_t root = drawing.RootDictionaryHandle();
      if (root == 0) {
        throw host::HostError("AcadBlock.AddRaster: " + drawing.FullName().string() +
                              " has no root dictionary to hold the image definition");
      }
      // Checked this early because the image classes are added further down, when a failure would
      // come after handles were taken.
      if (!drawing.Structure().FindSection("CLASSES")) {
        throw host::HostError("AcadBlock.AddRaster: " + drawing.FullName().string() +
                              " has no CLASSES section to declare raster images in");
      }

      // Every handle is taken before anything is added, so that a drawing running out of
      // handles fails here with nothing of the image in it.
      const std::optional<std::uint64_t> foundVariables =
          drawing.FindDictionaryEntry(root, "ACAD_IMAGE_VARS");
      const std::optional<std::uint64_t> foundDictionary =
          drawing.FindDictionaryEntry(root, "ACAD_IMAGE_DICT");
      // A dictionary entry that already exists keeps its handle; a new one is taken only for what
      // is missing.
      const std::uint64_t variables = foundVariables ? *foundVariables : drawing.NewHandle();
      const std::uint64_t imageDictionary =
          foundDictionary ? *foundDictionary : drawing.NewHandle();
      AddedImage image;
      image.handle = drawing.NewHandle();
      // Images of one file share the definition's handle, but each gets a reactor of its own.
      image.imageDef = known != definitions.end() ? known->second.handle : drawing.NewHandle();
      image.reactor = drawing.NewHandle();

      const int version = drawing.File().VersionNumber();
      for (const std::string& name : ImageClassNames()) {
        // Classes already declared are skipped, so a second image does not declare them twice.
        if (!drawing.HasClass(name)) drawing.AddClass(ImageClassTags(name, version));
      }
      if (!foundVariables) {
        drawing.AddObject(RasterVariablesTags(variables, root));
        drawing.AddDictionaryEntry(root, "ACAD_IMAGE_VARS", variables);
      }
      // The dictionary must exist before the definition's entry is put in it below.
      if (!foundDictionary) {
        drawing.AddObject(DictionaryTags(imageDictionary, root));
        drawing.AddDictionaryEntry(root, "ACAD_IMAGE_DICT", imageDictionary);
      }

      image.space = space_;
      image.owner = Owner(drawing);
      image.layer = drawing.HeaderText("$CLAYER", "0");
      image.insertion = {insertionPoint.x, insertionPoint.y, insertionPoint.z};
      // One drawing unit per pixel times the scale, turned by the rotation.
      const double c = std::cos(rotationAngle) * scaleFactor;
      // The angle is in radians. With scale 2 and a quarter turn, c is about 0 and s is 2, so u is
      // (0, 2, 0) and v is (-2, 0, 0): a picture of 100 by 50 pixels reaches 200 units up and 100
      // units to the left.
      const double s = std::sin(rotationAngle) * scaleFactor;
      image.u = {c, s, 0.0};
      image.v = {-s, c, 0.0};
      image.pixelsU = pixels.width;
      image.pixelsV = pixels.height;

      // The definition stores the absolute path the picture was found at, so that the drawing
      // shows it wherever it is opened from.
      if (known == definitions.end()) {
        // The list starts with this image's reactor, so it is never empty when ImageDefinitionTags
        // takes its front.
        AddedImageDefinition definition{image.imageDef, imageDictionary, file->string(),
                                        pixels.width,   pixels.height,   {image.reactor}};
        drawing.AddObject(ImageDefinitionTags(definition));
        drawing.AddDictionaryEntry(imageDictionary, FreeEntryName(drawing, imageDictionary, *file),
                                   image.imageDef);
        definitions.emplace(fileKey, std::move(definition));
      } else {
        // The definition already in the drawing lists its reactors in its own tags, so it is
        // rewritten whole once the list has grown.
        known->second.reactors.push_back(image.reactor);
        drawing.ReplaceAddedObject(image.imageDef, ImageDefinitionTags(known->second));
      }
      drawing.AddObject(ImageDefReactorTags(image.reactor, image.handle));
      const drawing::EntityId id = document_->AddIndexedEntity(space_, ImageTags(image, version));
      // Rotating or resizing the image later works on this record; `image` is moved from here on.
      document_->AddedImages()[id] = std::move(image);
      return MakeRasterImage(document_, id);
    });
  }

 private:
  // `member` and `what` only word the error. A drawing of AC1014 is refused just as one of AC1009
  // is, since both numbers are below 1015.
  static void RequireVersion(const drawing::Drawing& drawing, const char* member,
                             const char* what) {
    if (drawing.File().VersionNumber() < kFirstVersionWithImages) {
      throw host::HostError(std::string(member) + ": " + drawing.FullName().string() +
                            " is a drawing of version " + drawing.Version() +
                            ", which cannot hold " + what + " (R2000, AC1015, or later needed)");
    }
  }

  // The IMAGEDEF of `definition`, listing every reactor (one per image that shows it).
  static std::vector<dxf::NewTag> ImageDefinitionTags(const AddedImageDefinition& definition) {
    // ImageDefTags takes a single reactor; the others are added afterwards.
    std::vector<dxf::NewTag> tags =
        ImageDefTags(definition.handle, definition.dictionary, definition.reactors.front(),
                     definition.path, definition.pixelsU, definition.pixelsV);
    // After "102 {ACAD_REACTORS", the dictionary and the first reactor.
    const auto after = std::find_if(tags.begin(), tags.end(), [](const dxf::NewTag& tag) {
      // The first closing brace ends the reactor group, and inserting before it keeps the new
      // handles inside. With reactors A1, B2 and C3, the tags for B2 and C3 follow A1's.
      return tag.code == 102 && tag.text == "}";
    });
    std::vector<dxf::NewTag> more;
    // Starts at 1 because the first reactor is already in the tags.
    for (std::size_t k = 1; k < definition.reactors.size(); ++k) {
      more.push_back(dxf::NewTag::Handle(330, definition.reactors[k]));
    }
    tags.insert(after, more.begin(), more.end());
    return tags;
  }

  // The picture file's device and inode, or its path where they cannot be read.
  static std::string FileIdentity(const std::filesystem::path& file) {
    // stat follows symbolic links, so a link and its target, or two hard links, give the same key
    // and share one definition. The "path " prefix keeps the fallback apart from the
    // "device:inode" keys.
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return "path " + file.string();
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
  }

  // Entities belong to the block record of their space, which is why the handle depends on
  // `space_`.
  std::uint64_t Owner(const drawing::Drawing& drawing) const {
    return space_ == drawing::SpaceKind::kModel ? drawing.ModelSpaceRecordHandle()
                                                : drawing.PaperSpaceRecordHandle();
  }

  // The image file's stem, or the stem with "_2", "_3", ... when that name is taken.
  static std::string FreeEntryName(const drawing::Drawing& drawing, std::uint64_t dictionary,
                                   const std::filesystem::path& file) {
    std::string stem = file.stem().string();
    // Gives the entry a usable name when the path has no stem.
    if (stem.empty()) stem = "image";
    if (!drawing.FindDictionaryEntry(dictionary, stem)) return stem;
    // Bounded: each AddRaster adds one entry, so a free name turns up long before this.
    for (int n = 2; n < 1000000; ++n) {
      std::string candidate = stem + "_" + std::to_string(n);
      // With "site" and "site_2" taken, n = 3 gives "site_3". Files of the same stem from
      // different folders therefore get separate entries.
      if (!drawing.FindDictionaryEntry(dictionary, candidate)) return candidate;
    }
    throw host::HostError("AcadBlock.AddRaster: no free name for \"" + stem +
                          "\" in the image dictionary");
  }

  std::shared_ptr<DocumentState> document_;
  // Fixed when the block is made; switching the active space does not redirect it.
  drawing::SpaceKind space_;
};

}  // namespace

std::shared_ptr<host::AcadBlock> MakeSpaceBlock(std::shared_ptr<DocumentState> document,
                                                drawing::SpaceKind space) {
  return std::make_shared<SpaceBlock>(std::move(document), space);
}

}  // namespace korvelin::engine
