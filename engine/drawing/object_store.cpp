/*
 * Answers lookups over a drawing's objects and classes from two sources: the parsed records, which
 * stay unchanged, and what was added in memory since. Load has to run first, because finding a
 * file object by handle and knowing the root dictionary both rest on what it fills in. Added
 * objects and classes wait in lists until they are handed to a patch set, while entries for a file
 * dictionary go out through the caller's RecordEdits and are also remembered here for lookup.
 */
#include "engine/drawing/object_store.h"

#include <algorithm>

#include "engine/drawing/new_records.h"
#include "engine/drawing/record_fields.h"
#include "engine/dxf/dxf_error.h"
#include "engine/dxf/group_code.h"

namespace korvelin::engine::drawing {

using dxf::DxfError;
using dxf::NewTag;
using dxf::Record;

namespace {

namespace df = dictionary_fields;

// A dictionary entry's handle: 350 (soft owner) or 360 (hard owner).
bool IsEntryCode(int code) { return code == df::kEntry.code || code == df::kOwnedEntry.code; }

}  // namespace

std::uint64_t ObjectStore::Load() {
  std::uint64_t maxHandle = 0;
  for (std::size_t k = 0; k < structure_.Objects().size(); ++k) {
    const Record& r = structure_.Objects()[k];
    maxHandle = std::max(maxHandle, r.handle);
    // Records with handle 0 stay out of the index; emplace keeps the first record when a handle
    // occurs twice.
    if (r.handle != 0) byHandle_.emplace(r.handle, k);
    if (k == 0 && r.type == "DICTIONARY") rootDictionary_ = r.handle;
  }
  return maxHandle;
}

std::string ObjectStore::ImagePath(std::uint64_t handle) const {
  auto it = byHandle_.find(handle);
  if (it == byHandle_.end()) {
    // An IMAGEDEF this session added (a picture sign): its file name is its 1 tag.
    for (const AddedObject& obj : added_) {
      if (obj.handle != handle) continue;
      for (const NewTag& tag : obj.tags) {
        if (tag.code == image_def_fields::kPath.code) return tag.text;
      }
    }
    return {};
  }
  const Record& def = structure_.Objects()[it->second];
  std::size_t i =
      dxf::FindCode(file_, {def.tags.begin + 1, def.xdataBegin}, image_def_fields::kPath.code);
  return i == dxf::kNoTag ? std::string() : image_def_fields::kPath.At(file_, i);
}

void ObjectStore::Add(std::vector<NewTag> tags) {
  if (structure_.FindSection("OBJECTS") == nullptr) {
    throw DxfError("drawing " + file_.Name() + " has no OBJECTS section");
  }
  if (tags.empty() || tags.front().code != dxf::kStructureCode) {
    throw DxfError("a new object for " + file_.Name() + " must start with a 0 tag");
  }
  AddedObject obj;
  // The first 5 tag gives the handle; without one it stays 0 and the object cannot be found by its
  // handle later.
  for (const NewTag& t : tags) {
    if (t.code == dxf::kHandleCode) {
      obj.handle = file_.Handle(t.View());
      break;
    }
  }
  obj.tags = std::move(tags);
  added_.push_back(std::move(obj));
}

// Only the tags change, not the stored handle, so the new tags should carry the same 5 tag.
// Entries that AddDictionaryEntry put into an added dictionary live in these tags and are lost
// unless the new list repeats them.
void ObjectStore::ReplaceAdded(std::uint64_t handle, std::vector<NewTag> tags) {
  for (AddedObject& obj : added_) {
    if (obj.handle != handle) continue;
    obj.tags = std::move(tags);
    return;
  }
  throw DxfError("no object of handle " + std::to_string(handle) + " was added to " + file_.Name());
}

std::optional<std::uint64_t> ObjectStore::FindDictionaryEntry(std::uint64_t dictionary,
                                                              std::string_view name) const {
  // An added dictionary holds its entries in its own tags, so the answer from here is final, found
  // or not.
  for (const AddedObject& obj : added_) {
    if (obj.handle != dictionary) continue;
    for (std::size_t i = 0; i + 1 < obj.tags.size(); ++i) {
      if (obj.tags[i].code == df::kEntryName.code && obj.tags[i].text == name &&
          IsEntryCode(obj.tags[i + 1].code)) {
        return file_.Handle(obj.tags[i + 1].View());
      }
    }
    return std::nullopt;
  }
  auto it = byHandle_.find(dictionary);
  if (it == byHandle_.end()) return std::nullopt;
  const Record& r = structure_.Objects()[it->second];
  // A name counts only when a 350 or 360 follows it directly; the bound on i + 1 keeps the pair
  // before the XDATA.
  for (std::size_t i = r.tags.begin + 1; i + 1 < r.xdataBegin; ++i) {
    if (file_.Code(i) == df::kEntryName.code && IsEntryCode(file_.Code(i + 1)) &&
        df::kEntryName.At(file_, i) == name) {
      return file_.Handle(i + 1);
    }
  }
  // Entries added to a file dictionary since opening are not among the file's tags, so they are
  // looked up here.
  if (auto e = fileDictEntries_.find(dictionary); e != fileDictEntries_.end()) {
    for (const auto& [n, h] : e->second) {
      if (n == name) return h;
    }
  }
  return std::nullopt;
}

// Does not look for an existing entry of that name: a second one is stored too, and
// FindDictionaryEntry keeps returning the earlier.
void ObjectStore::AddDictionaryEntry(RecordEdits& edits, std::uint64_t dictionary,
                                     std::string_view name, std::uint64_t entry) {
  std::vector<NewTag> tags = DictionaryEntryTags(name, entry);
  for (AddedObject& obj : added_) {
    if (obj.handle != dictionary) continue;
    obj.tags.insert(obj.tags.end(), tags.begin(), tags.end());
    return;
  }
  auto it = byHandle_.find(dictionary);
  if (it == byHandle_.end()) {
    throw DxfError("drawing " + file_.Name() + " has no dictionary " +
                   dxf::FormatHandle(dictionary));
  }
  const Record& r = structure_.Objects()[it->second];
  // The anchor is the record's last tag before its XDATA: with xdataBegin at 52 the entry goes
  // after tag 51. Later entries share the anchor and follow in call order.
  edits.InsertAfter(r.xdataBegin - 1, tags);
  fileDictEntries_[dictionary].emplace_back(std::string(name), entry);
}

bool ObjectStore::HasClass(std::string_view dxfName) const {
  for (const Record& r : structure_.Classes()) {
    std::size_t i = dxf::FindCode(file_, r.tags, class_fields::kDxfName.code);
    if (i != dxf::kNoTag && file_.Raw(i) == dxfName) return true;
  }
  for (const auto& tags : addedClasses_) {
    for (const NewTag& t : tags) {
      if (t.code == class_fields::kDxfName.code && t.text == dxfName) return true;
    }
  }
  return false;
}

void ObjectStore::AddClass(std::vector<NewTag> tags) {
  if (structure_.FindSection("CLASSES") == nullptr) {
    throw DxfError("drawing " + file_.Name() + " has no CLASSES section");
  }
  addedClasses_.push_back(std::move(tags));
}

void ObjectStore::AddClassesTo(dxf::PatchSet& patches) const {
  if (addedClasses_.empty()) return;
  const dxf::Section* classes = structure_.FindSection("CLASSES");
  // AddClass stores nothing when there is no CLASSES section, so the pointer is not null here;
  // AddObjectsTo relies on the same check in Add.
  for (const auto& tags : addedClasses_) patches.InsertAfter(classes->end - 1, tags);
}

void ObjectStore::AddObjectsTo(dxf::PatchSet& patches) const {
  if (added_.empty()) return;
  const dxf::Section* objects = structure_.FindSection("OBJECTS");
  for (const AddedObject& obj : added_) patches.InsertAfter(objects->end - 1, obj.tags);
}

}  // namespace korvelin::engine::drawing
