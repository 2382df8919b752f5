/*
 * Lays the pending header changes over the values the file holds, without touching the file
 * itself. Set stores a variable's new tags in edits_; Values looks there first and in the parsed
 * structure second, and the typed getters go through Values, so they see a change at once. AddTo
 * later turns the stored changes into patches, choosing for each variable between an in-place
 * change, a replacement and an insertion.
 */
#include "engine/drawing/header_variables.h"

#include <algorithm>

#include "engine/dxf/dxf_error.h"
#include "engine/dxf/group_code.h"

namespace korvelin::engine::drawing {

using dxf::NewTag;
using dxf::TagValue;

namespace {
constexpr std::string_view kHandSeed = "$HANDSEED";
}  // namespace

std::vector<TagValue> HeaderVariables::Values(std::string_view name) const {
  std::vector<TagValue> out;
  for (const auto& [n, values] : edits_) {
    // A stored change wins even when its tag list is empty: the name then reads as absent and the
    // getters return their fallback.
    if (n == name) {
      for (const NewTag& t : values) out.push_back(t.View());
      return out;
    }
  }
  if (const auto* v = structure_.FindHeaderVariable(name)) {
    for (std::size_t i = v->values.begin; i < v->values.end; ++i) out.push_back(file_.Value(i));
  }
  return out;
}

double HeaderVariables::Double(std::string_view name, double fallback) const {
  auto v = Values(name);
  return v.empty() ? fallback : file_.Double(v.front());
}

std::int64_t HeaderVariables::Integer(std::string_view name, std::int64_t fallback) const {
  auto v = Values(name);
  return v.empty() ? fallback : file_.Integer(v.front());
}

std::string HeaderVariables::Text(std::string_view name, std::string_view fallback) const {
  auto v = Values(name);
  return v.empty() ? std::string(fallback) : file_.Text(v.front());
}

Vec3 HeaderVariables::Point(std::string_view name, Vec3 fallback) const {
  auto values = Values(name);
  if (values.empty()) return fallback;
  // The fallback stands in for a wholly absent variable, not for single coordinates: a value with
  // just 10 and 20 keeps the z that Vec3 starts with, not the fallback's z.
  Vec3 p;
  for (const TagValue& v : values) {
    if (v.code == 10)
      p.x = file_.Double(v);
    else if (v.code == 20)
      p.y = file_.Double(v);
    else if (v.code == 30)
      p.z = file_.Double(v);
  }
  return p;
}

// Bypasses edits_, so it still gives the file's own seed after a Set of $HANDSEED.
std::uint64_t HeaderVariables::FileHandSeed() const {
  const auto* v = structure_.FindHeaderVariable(kHandSeed);
  return v == nullptr ? 0 : file_.Handle(v->values.begin);
}

void HeaderVariables::Set(std::string_view name, std::vector<NewTag> values) {
  // Refused here because AddTo returns without a word when there is no HEADER, and the change
  // would be lost.
  if (structure_.FindSection("HEADER") == nullptr) {
    throw dxf::DxfError("drawing " + file_.Name() + " has no HEADER section to hold " +
                        std::string(name));
  }
  // Keeps one entry per name, so AddTo patches a variable once, with the values set last. Names
  // must match exactly, case included.
  for (auto& [n, v] : edits_) {
    if (n == name) {
      v = std::move(values);
      return;
    }
  }
  edits_.emplace_back(std::string(name), std::move(values));
}

void HeaderVariables::AddTo(dxf::PatchSet& patches, std::optional<std::uint64_t> handSeed) const {
  // Works on a copy, so the seed added below is not kept as a change and would not block the seed
  // given to a later call.
  auto edits = edits_;
  bool seedSet =
      std::any_of(edits.begin(), edits.end(), [](const auto& e) { return e.first == kHandSeed; });
  if (!seedSet && handSeed && structure_.FindHeaderVariable(kHandSeed)) {
    edits.emplace_back(kHandSeed, std::vector<NewTag>{NewTag::Handle(dxf::kHandleCode, *handSeed)});
  }
  const dxf::Section* header = structure_.FindSection("HEADER");
  if (header == nullptr) return;
  for (const auto& [name, values] : edits) {
    const dxf::HeaderVariable* var = structure_.FindHeaderVariable(name);
    if (var == nullptr) {
      std::vector<NewTag> tags = {NewTag::String(dxf::kVariableCode, name)};
      tags.insert(tags.end(), values.begin(), values.end());
      patches.InsertAfter(header->end - 1, std::move(tags));
      continue;
    }
    // Same shape means the same number of tags with the same codes in the same order. Three new
    // 10/20/30 tags over an old 10/20/30 are changed value by value; 10/20 over 10/20/30 fails on
    // the count, 2 against 3, and replaces the whole range.
    bool sameShape = values.size() == var->values.end - var->values.begin;
    for (std::size_t k = 0; sameShape && k < values.size(); ++k) {
      sameShape = file_.Code(var->values.begin + k) == values[k].code;
    }
    if (sameShape) {
      for (std::size_t k = 0; k < values.size(); ++k) {
        patches.ReplaceValue(var->values.begin + k, values[k]);
      }
    } else {
      patches.ReplaceTags(var->values, values);
    }
  }
}

}  // namespace korvelin::engine::drawing
