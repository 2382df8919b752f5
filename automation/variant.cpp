/*
 * Converts automation values to the C++ types that members take. The constructors store a null
 * handle as Nothing, so later code needs to test only the kind. Scalar conversions are lenient:
 * numbers, booleans and strings turn into one another, and Empty counts as false, 0 or an empty
 * string. Objects, elements, documents and entities are not converted, but Empty and Nothing both
 * read as no object. A value that does not fit ends in ComError(kTypeMismatch), the type the
 * dispatch layer catches to add the argument's name.
 */
#include "automation/variant.h"

#include "automation/com_error.h"
#include "core/ascii_case.h"
#include "core/number.h"

namespace korvelin::automation {
namespace {

// The number a text stands for, as a type-mismatch failure of the dispatch layer.
double TextToDouble(const std::string& text) {
  try {
    return ToDouble(std::string_view(text));
  } catch (const SystemError& e) {
    throw ComError(kTypeMismatch, e.what());
  }
}

}  // namespace

// An empty element handle becomes Nothing, and AsElement turns that back into an empty handle, so
// "no element" survives the round trip.
Variant::Variant(const xml::Element& value) {
  if (value) {
    value_ = value;
  } else {
    value_ = Nothing{};
  }
}

Variant::Variant(const std::optional<xml::Document>& value) {
  if (value) {
    value_ = *value;
  } else {
    value_ = Nothing{};
  }
}

Variant::Variant(std::shared_ptr<ComObject> value) {
  if (value) {
    value_ = std::move(value);
  } else {
    value_ = Nothing{};
  }
}

Variant::Variant(std::shared_ptr<host::AcadEntity> value) {
  if (value) {
    value_ = std::move(value);
  } else {
    value_ = Nothing{};
  }
}

const char* Variant::KindName(Kind kind) {
  switch (kind) {
    case Kind::kEmpty:
      return "Empty";
    case Kind::kBool:
      return "Boolean";
    case Kind::kInt32:
      return "Long";
    case Kind::kDouble:
      return "Double";
    case Kind::kString:
      return "String";
    case Kind::kDoubleArray:
      return "Double()";
    case Kind::kElement:
      return "IXMLDOMElement";
    case Kind::kDocument:
      return "IXMLDOMDocument2";
    case Kind::kObject:
      return "Object";
    case Kind::kEntity:
      return "AcadEntity";
    case Kind::kNothing:
      return "Nothing";
  }
  return "?";
}

void Variant::ThrowMismatch() const {
  throw ComError(kTypeMismatch, std::string("Type mismatch: a ") + KindName(kind()) +
                                    " value cannot be taken here");
}

// Strings are tried as the words True and False in any letter case, then as numbers: "0" is false
// and "3" is true. Nothing is a mismatch here, while Empty is false.
bool Variant::AsBool() const {
  switch (kind()) {
    case Kind::kEmpty:
      return false;
    case Kind::kBool:
      return std::get<VariantBool>(value_).value != 0;
    case Kind::kInt32:
      return std::get<std::int32_t>(value_) != 0;
    case Kind::kDouble:
      return std::get<double>(value_) != 0.0;
    case Kind::kString: {
      const std::string& text = std::get<std::string>(value_);
      if (EqualsNoCase(text, "True")) return true;
      if (EqualsNoCase(text, "False")) return false;
      return TextToDouble(text) != 0.0;
    }
    default:
      ThrowMismatch();
  }
}

std::int32_t Variant::AsInt32() const {
  try {
    switch (kind()) {
      case Kind::kEmpty:
        return 0;
      case Kind::kBool:
        // Gives the stored number unchanged, so a true held as -1 comes out as -1, not 1.
        return std::get<VariantBool>(value_).value;
      case Kind::kInt32:
        return std::get<std::int32_t>(value_);
      case Kind::kDouble:
        return RoundToInt32(std::get<double>(value_));
      case Kind::kString:
        return RoundToInt32(TextToDouble(std::get<std::string>(value_)));
      default:
        ThrowMismatch();
    }
  } catch (const SystemError& e) {
    // Turns a SystemError from the rounding into the same kTypeMismatch that unreadable text
    // gives.
    throw ComError(kTypeMismatch, e.what());
  }
}

std::string Variant::AsString() const {
  switch (kind()) {
    case Kind::kEmpty:
      return {};
    case Kind::kBool:
      // AsBool accepts both words, so a boolean survives being passed as text.
      return std::get<VariantBool>(value_).value != 0 ? "True" : "False";
    case Kind::kInt32:
      return std::to_string(std::get<std::int32_t>(value_));
    case Kind::kDouble:
      return FormatDouble(std::get<double>(value_));
    case Kind::kString:
      return std::get<std::string>(value_);
    default:
      ThrowMismatch();
  }
}

// Has no shortcut for Empty or Nothing, unlike the object conversions below: an array must really
// be present.
std::vector<double> Variant::AsDoubleArray() const { return Get<std::vector<double>>(); }

xml::Element Variant::AsElement() const {
  if (IsEmpty() || IsNothing()) return {};
  return Get<xml::Element>();
}

std::optional<xml::Document> Variant::AsDocument() const {
  if (IsEmpty() || IsNothing()) return std::nullopt;
  return Get<xml::Document>();
}

std::shared_ptr<ComObject> Variant::AsObject() const {
  if (IsEmpty() || IsNothing()) return nullptr;
  return Get<std::shared_ptr<ComObject>>();
}

std::shared_ptr<host::AcadEntity> Variant::AsEntity() const {
  if (IsEmpty() || IsNothing()) return nullptr;
  return Get<std::shared_ptr<host::AcadEntity>>();
}

}  // namespace korvelin::automation
