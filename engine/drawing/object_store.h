// The OBJECTS and CLASSES sections as the drawing uses them: objects by handle, the root
// dictionary, dictionary entries, image definitions' paths, and the objects, entries and
// classes added since opening.
//
// Objects read from the file stay as they are; an entry added to a file dictionary is recorded
// in the RecordEdits it is given, an added object or class is kept whole and appended on Save.
// It is not a model of every object kind: it decodes only what the drawing asks for. One
// thread, like the Drawing that owns it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/drawing/record_edits.h"
#include "engine/dxf/dxf_file.h"
#include "engine/dxf/lossless_writer.h"
#include "engine/dxf/structure.h"
#include "engine/dxf/tag.h"

namespace korvelin::engine::drawing {

class ObjectStore {
 public:
  ObjectStore(const dxf::DxfFile& file, const dxf::Structure& structure)
      : file_(file), structure_(structure) {}

  // Indexes the objects by handle; returns the largest handle among them.
  std::uint64_t Load();

  // Handle of the root DICTIONARY (the first object), 0 when there is none.
  std::uint64_t RootDictionary() const { return rootDictionary_; }
  // The path (1) of IMAGEDEF `handle` (read or added), empty when unknown.
  std::string ImagePath(std::uint64_t handle) const;

  // Adds an object (`0 TYPE`, 5 handle ...). Throws dxf::DxfError when the file has no OBJECTS
  // section or the tags do not start with a 0 tag.
  void Add(std::vector<dxf::NewTag> tags);
  // Replaces the tags of the object added with `handle`. Throws dxf::DxfError when no object
  // of that handle was added.
  void ReplaceAdded(std::uint64_t handle, std::vector<dxf::NewTag> tags);
  std::optional<std::uint64_t> FindDictionaryEntry(std::uint64_t dictionary,
                                                   std::string_view name) const;
  // Throws dxf::DxfError when there is no such dictionary.
  void AddDictionaryEntry(RecordEdits& edits, std::uint64_t dictionary, std::string_view name,
                          std::uint64_t entry);

  bool HasClass(std::string_view dxfName) const;
  // Throws dxf::DxfError when the file has no CLASSES section.
  void AddClass(std::vector<dxf::NewTag> tags);

  // Appends the added classes at the end of CLASSES / the added objects at the end of OBJECTS.
  void AddClassesTo(dxf::PatchSet& patches) const;
  void AddObjectsTo(dxf::PatchSet& patches) const;

 private:
  struct AddedObject {
    std::uint64_t handle = 0;
    std::vector<dxf::NewTag> tags;
  };

  const dxf::DxfFile& file_;
  const dxf::Structure& structure_;
  std::unordered_map<std::uint64_t, std::size_t> byHandle_;
  std::uint64_t rootDictionary_ = 0;
  std::vector<AddedObject> added_;
  std::vector<std::vector<dxf::NewTag>> addedClasses_;
  // Entries added to dictionaries read from the file.
  std::map<std::uint64_t, std::vector<std::pair<std::string, std::uint64_t>>> fileDictEntries_;
};

}  // namespace korvelin::engine::drawing
