#include "engine/drawing/entity_decoder.h"

#include "engine/drawing/entity_types.h"
#include "engine/drawing/record_fields.h"
#include "engine/drawing/tag_fields.h"
#include "engine/dxf/group_code.h"
#include "engine/dxf/mapping_guard.h"

namespace korvelin::engine::drawing {
namespace {

using dxf::TagValue;

// The XDATA application whose first 1000 string is an entity's hyperlink.
constexpr std::string_view kHyperlinkApp = "PE_URL";

void AppendUtf8(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The 1 value; for MTEXT the 3 chunks before it, then the 1. Empty for a type without text.
std::string TextOf(const TagFields& f, const EntityType* type) {
  if (type == nullptr || type->text == TextKind::kNone) return std::string();
  if (type->text == TextKind::kSingle) return entity_fields::kText.Read(f);
  namespace mf = mtext_fields;
  std::string text;
  for (std::size_t i = 1; i < f.Size(); ++i) {
    if (f.Code(i) == dxf::kXDataAppCode || f.Code(i) == mf::kEmbeddedObjectCode) break;
    if (f.Code(i) == mf::kTextChunk.code) text += f.S(i);
  }
  text += mf::kText.Read(f);
  return text;
}

// True for an entity that is not drawn: one marked invisible (60 other than 0), and an ATTRIB
// whose flags hide it (70 bit 1).
bool Invisible(const TagFields& f, const EntityType* type) {
  if (entity_fields::kVisibility.Read(f) != 0) return true;
  return type != nullptr && type->dxfType == "ATTRIB" && (entity_fields::kFlags.Read(f) & 1) != 0;
}

// An entity that is not drawn has no shape: no extents, never inside a window, not plotted.
geometry::Shape ShapeOf(const dxf::DxfFile& file, const TagFields& f, const EntityType* type,
                        const std::string& text,
                        std::span<const std::vector<TagValue>> followerTags,
                        const ImagePathLookup& imagePath) {
  if (type == nullptr || type->decode == nullptr || Invisible(f, type)) return std::monostate{};
  return type->decode(ShapeSource{file, f, text, followerTags, imagePath});
}

// The registry row of the entity whose 0 tag is `typeTag`, found from the tag's bytes without
// decoding them: bytes that spell a registry name (capitals, digits, '_') decode to themselves.
// nullptr when they spell none, or when a mapped file lost pages (the decoding reader reports
// that): the caller then decodes the type.
const EntityType* PlainType(const dxf::DxfFile& file, std::size_t typeTag) {
  const EntityType* type = FindEntityType(file.Raw(typeTag));
  return type == nullptr || dxf::AnyMappingCutShort() ? nullptr : type;
}

}  // namespace

std::string ReplaceSpecialCodes(std::string_view text) {
  if (text.find("%%") == std::string_view::npos) return std::string(text);
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%' || i + 2 >= text.size() || text[i + 1] != '%') {
      out += text[i];
      continue;
    }
    char c = text[i + 2];
    switch (c) {
      case 'd':
      case 'D':
        out += "\u00B0";
        i += 2;
        continue;
      case 'p':
      case 'P':
        out += "\u00B1";
        i += 2;
        continue;
      case 'c':
      case 'C':
        out += "\u00D8";
        i += 2;
        continue;
      case '%':
        out += '%';
        i += 2;
        continue;
      case 'u':
      case 'U':
      case 'o':
      case 'O':
      case 'k':
      case 'K':
        i += 2;
        continue;
      default:
        break;
    }
    if (c >= '0' && c <= '9' && i + 4 < text.size() + 0 && text[i + 3] >= '0' &&
        text[i + 3] <= '9' && text[i + 4] >= '0' && text[i + 4] <= '9') {
      unsigned cp =
          static_cast<unsigned>((c - '0') * 100 + (text[i + 3] - '0') * 10 + (text[i + 4] - '0'));
      AppendUtf8(out, cp);
      i += 4;
      continue;
    }
    out += text[i];
  }
  return out;
}

void DecodeEntity(const dxf::DxfFile& file, std::span<const TagValue> tags,
                  std::span<const std::vector<TagValue>> followerTags,
                  const ImagePathLookup& imagePath, Entity& entity) {
  TagFields f(file, tags);
  entity.type = tags.empty() ? std::string() : file.Text(tags[0]);
  int appData = 0;
  bool ownerSeen = false;
  for (std::size_t i = 1; i < tags.size(); ++i) {
    int code = tags[i].code;
    if (code == dxf::kXDataAppCode) break;
    if (code == dxf::kAppDataCode) {
      if (!tags[i].bytes.empty() && tags[i].bytes.front() == '{')
        ++appData;
      else if (appData > 0)
        --appData;
    } else if (code == dxf::kHandleCode && entity.handle == 0) {
      entity.handle = file.Handle(tags[i]);
    } else if (code == dxf::kOwnerCode && !ownerSeen && appData == 0) {
      entity.owner = file.Handle(tags[i]);
      ownerSeen = true;
    }
  }
  namespace ef = entity_fields;
  entity.layer = f.Has(ef::kLayer.code) ? ef::kLayer.Read(f) : "0";
  entity.colour = static_cast<int>(ef::kColour.Read(f));
  entity.trueColour = static_cast<std::int32_t>(ef::kTrueColour.Read(f));
  entity.lineweight = static_cast<int>(ef::kLineweight.Read(f));
  entity.paperSpace = ef::kSpace.Read(f) == 1;
  ef::kFlags.Read(f);  // read for every type, so that a bad 70 fails every entity alike
  const EntityType* type = FindEntityType(entity.type);
  entity.objectName = ObjectNameOf(type, entity.type, f);
  entity.hasText = type != nullptr && type->text != TextKind::kNone;
  entity.text = TextOf(f, type);
  entity.hasInsertionPoint = ef::kInsertionPoint.In(f);
  entity.insertionPoint = ef::kInsertionPoint.Read(f);
  entity.extrusion = ef::kExtrusion.Read(f, {0.0, 0.0, 1.0});
  entity.hyperlink.clear();
  entity.hasHyperlink = false;
  for (std::size_t i = 1; i < tags.size(); ++i) {
    if (tags[i].code != dxf::kXDataAppCode || file.Text(tags[i]) != kHyperlinkApp) continue;
    for (std::size_t j = i + 1; j < tags.size() && tags[j].code != dxf::kXDataAppCode; ++j) {
      if (tags[j].code == ef::kHyperlink.code) {
        entity.hyperlink = f.S(j);
        entity.hasHyperlink = true;
        break;
      }
    }
    break;
  }
  entity.shape = ShapeOf(file, f, type, entity.text, followerTags, imagePath);
}

std::string DecodeEntityObjectName(const dxf::DxfFile& file, dxf::TagRange tags) {
  if (tags.Empty()) return ObjectNameOf(nullptr, std::string_view(), TagFields(file, tags));
  // Most types have one name whatever their fields: their tags need not be looked at.
  if (const EntityType* type = PlainType(file, tags.begin);
      type != nullptr && type->objectNameOf == nullptr) {
    return std::string(type->objectName);
  }
  const std::string dxfType = file.Text(tags.begin);
  const EntityType* type = FindEntityType(dxfType);
  if (type != nullptr && type->objectNameOf == nullptr) return std::string(type->objectName);
  return ObjectNameOf(type, dxfType, TagFields(file, tags));
}

std::optional<std::string> DecodeEntityText(const dxf::DxfFile& file, dxf::TagRange tags) {
  if (tags.Empty()) return std::nullopt;
  const EntityType* type = PlainType(file, tags.begin);
  if (type == nullptr) type = FindEntityType(file.Text(tags.begin));
  if (type == nullptr || type->text == TextKind::kNone) return std::nullopt;
  // What TextOf reads, read from the file's tags in place: no index of the entity's codes is
  // needed for the one or two codes a text takes.
  namespace mf = mtext_fields;
  static_assert(mf::kText.code == entity_fields::kText.code);
  // The first 1 before XDATA.
  std::size_t last = dxf::kNoTag;
  for (std::size_t i = tags.begin + 1; i < tags.end; ++i) {
    const int code = file.Code(i);
    if (code == dxf::kXDataAppCode) break;
    if (code == entity_fields::kText.code) {
      last = i;
      break;
    }
  }
  if (type->text == TextKind::kSingle) return last == dxf::kNoTag ? std::string() : file.Text(last);
  std::string text;
  for (std::size_t i = tags.begin + 1; i < tags.end; ++i) {
    const int code = file.Code(i);
    if (code == dxf::kXDataAppCode || code == mf::kEmbeddedObjectCode) break;
    if (code == mf::kTextChunk.code) text += file.Text(i);
  }
  if (last != dxf::kNoTag) text += file.Text(last);
  return text;
}

geometry::Shape DecodeEntityShape(const dxf::DxfFile& file, dxf::TagRange tags,
                                  std::span<const std::vector<TagValue>> followerTags,
                                  const ImagePathLookup& imagePath) {
  if (tags.Empty()) return std::monostate{};
  TagFields f(file, tags);
  // The common fields DecodeEntity reads as numbers, read here too so that a bad one fails the
  // same way whichever decode meets the entity first.
  namespace ef = entity_fields;
  for (const IntField& field :
       {ef::kColour, ef::kTrueColour, ef::kLineweight, ef::kSpace, ef::kFlags}) {
    f.Int(field.code, 0);
  }
  const EntityType* type = FindEntityType(file.Text(tags.begin));
  return ShapeOf(file, f, type, TextOf(f, type), followerTags, imagePath);
}

}  // namespace korvelin::engine::drawing
