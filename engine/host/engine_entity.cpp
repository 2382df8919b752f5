#include "engine/host/engine_entity.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/geometry/transform.h"
#include "engine/host/entity_tags.h"
#include "host/host_error.h"

namespace korvelin::engine {

namespace {

class EngineHyperlink : public host::AcadHyperlink {
 public:
  EngineHyperlink(std::shared_ptr<DocumentState> document, std::string url)
      : document_(std::move(document)), url_(std::move(url)) {}
  std::string URL() const override {
    document_->Live("AcadHyperlink.URL");
    return url_;
  }

 private:
  std::shared_ptr<DocumentState> document_;
  std::string url_;
};

// The drawing keeps the first PE_URL address of an entity, the only one its file can carry; an
// empty address is still a hyperlink (one that has only a named location, for example).
class EngineHyperlinks : public host::AcadHyperlinks {
 public:
  EngineHyperlinks(std::shared_ptr<DocumentState> document, drawing::EntityId id)
      : document_(std::move(document)), id_(id) {}

  int Count() const override {
    return HostCall("AcadHyperlinks.Count", [&] {
      return document_->Live("AcadHyperlinks.Count").GetEntity(id_).hasHyperlink ? 1 : 0;
    });
  }
  std::shared_ptr<host::AcadHyperlink> Item(int index) const override {
    bool present = false;
    const std::string url = HostCall("AcadHyperlinks.Item", [&] {
      const drawing::Entity& entity = document_->Live("AcadHyperlinks.Item").GetEntity(id_);
      present = entity.hasHyperlink;
      return entity.hyperlink;
    });
    if (!present || index != 0) {
      throw host::HostError("AcadHyperlinks.Item: no hyperlink at position " +
                            std::to_string(index));
    }
    return std::make_shared<EngineHyperlink>(document_, url);
  }

 private:
  std::shared_ptr<DocumentState> document_;
  drawing::EntityId id_;
};

geometry::Vec3 RotateAbout(const geometry::Vec3& p, const Point& base, double angle) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const double dx = p.x - base.x;
  const double dy = p.y - base.y;
  return {base.x + c * dx - s * dy, base.y + s * dx + c * dy, p.z};
}

geometry::Vec3 TurnVector(const geometry::Vec3& v, double angle) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  return {c * v.x - s * v.y, s * v.x + c * v.y, v.z};
}

double Length(const geometry::Vec3& v) { return std::hypot(v.x, v.y, v.z); }

}  // namespace

// The name and the text are read from the entity's tags without decoding the whole entity, as a
// window reading asks them of every entity in the window; the other members decode it and keep
// it. The name is the entity's type, fixed for its life: it is read once, when the object is made.
class EngineEntity : public virtual host::AcadEntity {
 public:
  EngineEntity(std::shared_ptr<DocumentState> document, drawing::EntityId id,
               std::string objectName)
      : document_(std::move(document)), id_(id), objectName_(std::move(objectName)) {}

  std::string ObjectName() const override {
    document_->Live("AcadEntity.ObjectName");
    return objectName_;
  }

  std::string TextString() const override {
    constexpr std::string_view kMember = "AcadEntity.TextString";
    std::optional<std::string> text =
        HostCall(kMember, [&] { return document_->Live(kMember).EntityText(id_); });
    if (!text) {
      throw host::HostError("AcadEntity.TextString: " + objectName_ + " has no text string");
    }
    return std::move(*text);
  }

  std::shared_ptr<host::AcadHyperlinks> Hyperlinks() const override {
    Get("AcadEntity.Hyperlinks");
    return std::make_shared<EngineHyperlinks>(document_, id_);
  }

  void Rotate(const Point& basePoint, double rotationAngle) override {
    const drawing::Entity& entity = Get("AcadEntity.Rotate");
    if (!std::isfinite(rotationAngle) || !std::isfinite(basePoint.x) ||
        !std::isfinite(basePoint.y)) {
      throw host::HostError("AcadEntity.Rotate: the base point or angle is not a number");
    }
    const drawing::Drawing& drawing = document_->Live("AcadEntity.Rotate");
    if (auto mtext = document_->AddedMTexts().find(id_); mtext != document_->AddedMTexts().end()) {
      mtext->second.insertion = RotateAbout(mtext->second.insertion, basePoint, rotationAngle);
      mtext->second.rotation += rotationAngle;
      document_->ReplaceIndexedEntity(id_, mtext->second.space, MTextTags(mtext->second));
      return;
    }
    if (auto image = document_->AddedImages().find(id_); image != document_->AddedImages().end()) {
      image->second.insertion = RotateAbout(image->second.insertion, basePoint, rotationAngle);
      image->second.u = TurnVector(image->second.u, rotationAngle);
      image->second.v = TurnVector(image->second.v, rotationAngle);
      document_->ReplaceIndexedEntity(id_, image->second.space,
                                      ImageTags(image->second, drawing.File().VersionNumber()));
      return;
    }
    throw host::HostError("AcadEntity.Rotate: " + entity.objectName + " " +
                          dxf::FormatHandle(entity.handle) +
                          " was read from the file and cannot be changed");
  }

  // The drawing has no screen to redraw; the call only checks that the drawing is open.
  void Update() override { Get("AcadEntity.Update"); }

 protected:
  // The drawing entity; a failure to decode it is a HostError like any other.
  const drawing::Entity& Get(std::string_view member) const {
    return HostCall(
        member, [&]() -> const drawing::Entity& { return document_->Live(member).GetEntity(id_); });
  }

  std::shared_ptr<DocumentState> document_;
  drawing::EntityId id_;
  std::string objectName_;

 private:
  friend class MemberEntities;
  // Points an object that nobody else holds at another entity of the same kind.
  void Rebind(drawing::EntityId id, std::string objectName) {
    id_ = id;
    objectName_ = std::move(objectName);
  }
};

namespace {

class EngineBlockReference : public EngineEntity, public host::AcadBlockReference {
 public:
  using EngineEntity::EngineEntity;
  Point InsertionPoint() const override {
    // A world point, as the host's object model gives it: the file holds it in the object
    // coordinate system of the reference's extrusion.
    const drawing::Entity& entity = Get("AcadBlockReference.InsertionPoint");
    const geometry::Vec3 p = geometry::ObjectPointToWorld(entity.extrusion, entity.insertionPoint);
    return {p.x, p.y, p.z};
  }
};

class EngineMText : public EngineEntity, public host::AcadMText {
 public:
  using EngineEntity::EngineEntity;
  void SetHeight(double height) override {
    const drawing::Entity& entity = Get("AcadMText.Height");
    auto mtext = document_->AddedMTexts().find(id_);
    if (mtext == document_->AddedMTexts().end()) {
      throw host::HostError("AcadMText.Height: MTEXT " + dxf::FormatHandle(entity.handle) +
                            " was read from the file and cannot be changed");
    }
    if (!std::isfinite(height) || height <= 0.0) {
      throw host::HostError("AcadMText.Height: the height must be a positive number, not " +
                            std::to_string(height));
    }
    mtext->second.height = height;
    document_->ReplaceIndexedEntity(id_, mtext->second.space, MTextTags(mtext->second));
  }
};

class EngineRasterImage : public EngineEntity, public host::AcadRasterImage {
 public:
  using EngineEntity::EngineEntity;
  void SetImageWidth(double width) override { Resize("AcadRasterImage.ImageWidth", width, true); }
  void SetImageHeight(double height) override {
    Resize("AcadRasterImage.ImageHeight", height, false);
  }

 private:
  // Scales U (along the bottom edge) or V (along the left edge) so the picture gets `size`.
  void Resize(const char* member, double size, bool alongU) {
    const drawing::Drawing& drawing = document_->Live(member);
    const drawing::Entity& entity = Get(member);
    auto image = document_->AddedImages().find(id_);
    if (image == document_->AddedImages().end()) {
      throw host::HostError(std::string(member) + ": IMAGE " + dxf::FormatHandle(entity.handle) +
                            " was read from the file and cannot be changed");
    }
    if (!std::isfinite(size) || size <= 0.0) {
      throw host::HostError(std::string(member) + ": the size must be a positive number, not " +
                            std::to_string(size));
    }
    AddedImage& added = image->second;
    geometry::Vec3& vector = alongU ? added.u : added.v;
    const double pixels = alongU ? added.pixelsU : added.pixelsV;
    const double factor = size / (pixels * Length(vector));
    vector = {vector.x * factor, vector.y * factor, vector.z * factor};
    document_->ReplaceIndexedEntity(id_, added.space,
                                    ImageTags(added, drawing.File().VersionNumber()));
  }
};

std::string ObjectNameOf(DocumentState& document, drawing::EntityId id) {
  return HostCall("AcadEntity", [&] { return document.Live("AcadEntity").EntityObjectName(id); });
}

// The host type an entity of this name is handed out as.
enum class Kind : std::uint8_t { kPlain, kBlockReference, kMText, kRasterImage };

Kind KindOf(std::string_view objectName) {
  using namespace std::string_view_literals;
  if (objectName == "AcDbBlockReference"sv || objectName == "AcDbMInsertBlock"sv) {
    return Kind::kBlockReference;
  }
  if (objectName == "AcDbMText"sv) return Kind::kMText;
  if (objectName == "AcDbRasterImage"sv) return Kind::kRasterImage;
  return Kind::kPlain;
}

// A new object of the kind's type, and the same object as the engine's entity.
template <typename T>
std::pair<std::shared_ptr<host::AcadEntity>, EngineEntity*> Made(
    std::shared_ptr<DocumentState> document, drawing::EntityId id, std::string objectName) {
  auto object = std::make_shared<T>(std::move(document), id, std::move(objectName));
  EngineEntity* entity = object.get();
  return {std::move(object), entity};
}

std::pair<std::shared_ptr<host::AcadEntity>, EngineEntity*> MakeOfKind(
    Kind kind, std::shared_ptr<DocumentState> document, drawing::EntityId id,
    std::string objectName) {
  switch (kind) {
    case Kind::kBlockReference:
      return Made<EngineBlockReference>(std::move(document), id, std::move(objectName));
    case Kind::kMText:
      return Made<EngineMText>(std::move(document), id, std::move(objectName));
    case Kind::kRasterImage:
      return Made<EngineRasterImage>(std::move(document), id, std::move(objectName));
    case Kind::kPlain:
      break;
  }
  return Made<EngineEntity>(std::move(document), id, std::move(objectName));
}

// Spare objects kept per set at most: a window holds a handful of entities.
constexpr std::size_t kMaxSpares = 64;

}  // namespace

struct MemberEntities::Object {
  std::shared_ptr<host::AcadEntity> object;
  EngineEntity* entity = nullptr;
  Kind kind = Kind::kPlain;
};

MemberEntities::MemberEntities() = default;
MemberEntities::~MemberEntities() = default;

std::shared_ptr<host::AcadEntity> MemberEntities::At(const std::shared_ptr<DocumentState>& document,
                                                     std::size_t index, std::size_t count,
                                                     drawing::EntityId id) {
  if (byPosition_.size() < count) byPosition_.resize(count);
  Object& slot = byPosition_[index];
  if (slot.object) return slot.object;
  std::string objectName = ObjectNameOf(*document, id);
  const Kind kind = KindOf(objectName);
  for (std::size_t k = spares_.size(); k-- > 0;) {
    if (spares_[k].kind != kind) continue;
    slot = std::move(spares_[k]);
    spares_.erase(spares_.begin() + static_cast<std::ptrdiff_t>(k));
    slot.entity->Rebind(id, std::move(objectName));
    return slot.object;
  }
  auto [object, entity] = MakeOfKind(kind, document, id, std::move(objectName));
  slot = {std::move(object), entity, kind};
  return slot.object;
}

void MemberEntities::MembersChanged() {
  for (Object& slot : byPosition_) {
    // Only an object nobody else holds may describe another entity from now on.
    if (slot.object && slot.object.use_count() == 1 && spares_.size() < kMaxSpares) {
      spares_.push_back(std::move(slot));
    }
  }
  byPosition_.clear();
}

std::shared_ptr<host::AcadMText> MakeMText(std::shared_ptr<DocumentState> document,
                                           drawing::EntityId id) {
  return std::make_shared<EngineMText>(std::move(document), id, "AcDbMText");
}

std::shared_ptr<host::AcadRasterImage> MakeRasterImage(std::shared_ptr<DocumentState> document,
                                                       drawing::EntityId id) {
  return std::make_shared<EngineRasterImage>(std::move(document), id, "AcDbRasterImage");
}

}  // namespace korvelin::engine
