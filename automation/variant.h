// Variant: the value an automation call passes or returns, narrowed to the kinds the component's
// interfaces use: empty, boolean (as a 16-bit automation boolean), long, double, text, array of
// doubles, XML element, XML document, component object, host entity, and "nothing" (an object
// reference that refers to no object).
//
// The As... conversions follow automation rules where a scripting client relies on them: any
// non-zero number is a true boolean, "True"/"False" and numeric text convert, empty converts to
// false, 0 and "". Conversions that do not apply throw ComError(kTypeMismatch). A value type;
// thread-compatible.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/com_object.h"
#include "host/acad_objects.h"
#include "xml/document.h"

namespace korvelin::automation {

// An automation boolean: true is -1 (all bits set), false 0; any non-zero value counts as true.
struct VariantBool {
  static constexpr std::int16_t kTrue = -1;
  static constexpr std::int16_t kFalse = 0;
  std::int16_t value = kFalse;
  friend bool operator==(const VariantBool&, const VariantBool&) = default;
};

struct Nothing {
  friend bool operator==(const Nothing&, const Nothing&) = default;
};

class Variant {
 public:
  enum class Kind {
    kEmpty,
    kBool,
    kInt32,
    kDouble,
    kString,
    kDoubleArray,
    kElement,
    kDocument,
    kObject,
    kEntity,
    kNothing,
  };

  Variant() = default;
  Variant(VariantBool value) : value_(value) {}
  Variant(std::int32_t value) : value_(value) {}
  Variant(double value) : value_(value) {}
  Variant(std::string value) : value_(std::move(value)) {}
  Variant(const char* value) : value_(std::string(value)) {}
  Variant(std::vector<double> value) : value_(std::move(value)) {}
  // An element or document that is nothing makes a Nothing variant.
  Variant(const xml::Element& value);
  Variant(const std::optional<xml::Document>& value);
  Variant(const xml::Document& value) : value_(value) {}
  Variant(std::shared_ptr<ComObject> value);
  Variant(std::shared_ptr<host::AcadEntity> value);
  Variant(Nothing value) : value_(value) {}
  // bool has no implicit way in: it would silently become 1 instead of -1.
  Variant(bool) = delete;

  // An automation boolean: -1 for true, 0 for false.
  static Variant FromBool(bool value) {
    return Variant(VariantBool{value ? VariantBool::kTrue : VariantBool::kFalse});
  }

  Kind kind() const { return static_cast<Kind>(value_.index()); }
  bool IsEmpty() const { return kind() == Kind::kEmpty; }
  bool IsNothing() const { return kind() == Kind::kNothing; }

  // The stored value of exactly that kind; throws ComError(kTypeMismatch) for another kind.
  VariantBool GetBool() const { return Get<VariantBool>(); }
  const std::string& GetString() const { return Get<std::string>(); }

  bool AsBool() const;
  std::int32_t AsInt32() const;
  std::string AsString() const;
  std::vector<double> AsDoubleArray() const;
  // Nothing and empty give a null element, document or object.
  xml::Element AsElement() const;
  std::optional<xml::Document> AsDocument() const;
  std::shared_ptr<ComObject> AsObject() const;
  std::shared_ptr<host::AcadEntity> AsEntity() const;

  // The kind's name, for descriptions ("Empty", "Boolean", "Long", ...).
  static const char* KindName(Kind kind);

 private:
  template <typename T>
  const T& Get() const {
    if (const T* value = std::get_if<T>(&value_)) return *value;
    ThrowMismatch();
  }
  [[noreturn]] void ThrowMismatch() const;

  // Alternatives in the order of Kind.
  std::variant<std::monostate, VariantBool, std::int32_t, double, std::string, std::vector<double>,
               xml::Element, xml::Document, std::shared_ptr<ComObject>,
               std::shared_ptr<host::AcadEntity>, Nothing>
      value_;
};

}  // namespace korvelin::automation
