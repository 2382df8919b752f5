// Grouped tags: the sections of a loaded file and the records inside them.
//
// A record is one `0 TYPE` and the tags up to the next `0`: an entity, an object, a table
// record, a CLASS, a BLOCK or ENDBLK. Records are tag-index ranges into their DxfFile with the
// few facts every caller needs (type, handle, owner, where XDATA begins); subclass markers,
// app-data groups and XDATA groups are found on demand by the functions below, so building the
// structure allocates per record, never per tag. Followers (ATTRIB and VERTEX up to SEQEND)
// belong to the INSERT or POLYLINE before them. Unknown sections are kept as raw ranges.
// Types and names are views of the file's buffer. Immutable after Build; valid as long as its
// DxfFile; safe to read from several threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/parallel_array.h"
#include "engine/dxf/dxf_file.h"

namespace korvelin::engine::dxf {

inline constexpr std::size_t kNoTag = static_cast<std::size_t>(-1);

// Tags [begin, end) of a DxfFile.
struct TagRange {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool Empty() const { return begin >= end; }
};

struct Record;

// The followers of a record: empty for nearly every record, so it takes one pointer until the
// first follower is added. Copying copies the followers.
class Followers {
 public:
  Followers() = default;
  Followers(const Followers& other);
  Followers& operator=(const Followers& other);
  Followers(Followers&&) noexcept = default;
  Followers& operator=(Followers&&) noexcept = default;
  ~Followers() = default;

  bool empty() const;
  std::size_t size() const;
  const Record* begin() const;
  const Record* end() const;
  const Record& operator[](std::size_t i) const;
  const Record& back() const;
  void push_back(Record&& record);

 private:
  std::unique_ptr<std::vector<Record>> records_;
};

// 64 bytes: a million-entity drawing holds a million of them.
struct Record {
  std::string_view type;     // value of the 0 tag ("LINE", "LAYER", "BLOCK"), in the file's buffer
  TagRange tags;             // the record's own tags, starting with its 0 tag
  std::uint64_t handle = 0;  // of the 5 (105 for DIMSTYLE) tag; 0 when the record has none
  std::uint64_t owner = 0;   // of the first 330 outside app-data groups
  std::uint32_t xdataBegin = 0;  // first 1001 tag, or tags.end when there is no XDATA
  Followers followers;           // ATTRIB/VERTEX records and the closing SEQEND

  // End of the record including its followers.
  std::size_t End() const { return followers.empty() ? tags.end : followers.back().tags.end; }
};

inline Followers::Followers(const Followers& other)
    : records_(other.records_ ? std::make_unique<std::vector<Record>>(*other.records_) : nullptr) {}
inline Followers& Followers::operator=(const Followers& other) {
  if (this != &other) *this = Followers(other);
  return *this;
}
// Defined where Record is complete, as the vector's members need it.
inline bool Followers::empty() const { return !records_ || records_->empty(); }
inline std::size_t Followers::size() const { return records_ ? records_->size() : 0; }
inline const Record* Followers::begin() const { return records_ ? records_->data() : nullptr; }
inline const Record* Followers::end() const {
  return records_ ? records_->data() + records_->size() : nullptr;
}
inline const Record& Followers::operator[](std::size_t i) const { return (*records_)[i]; }
inline const Record& Followers::back() const { return records_->back(); }
inline void Followers::push_back(Record&& record) {
  if (!records_) records_ = std::make_unique<std::vector<Record>>();
  records_->push_back(std::move(record));
}

struct Section {
  std::string name;       // "HEADER", "ENTITIES", ... or an unknown name
  std::size_t begin = 0;  // the `0 SECTION` tag
  std::size_t end = 0;    // the `0 ENDSEC` tag
};

struct HeaderVariable {
  std::string name;  // "$ACADVER"
  std::size_t nameTag = 0;
  TagRange values;  // the value tags after the `9 $NAME` tag
};

struct Table {
  std::string name;  // "LAYER"
  Record head;       // `0 TABLE` with its `2 NAME` and the table's own tags
  std::vector<Record> records;
  std::size_t endTab = 0;  // the `0 ENDTAB` tag
};

struct Block {
  std::string name;  // from the BLOCK record's 2 tag
  Record begin;      // BLOCK
  ParallelArray<Record> entities;
  Record end;  // ENDBLK
};

class Structure {
 public:
  // Groups the tags of `file`. Throws DxfError for a section, table or block that is not
  // closed, or a header variable without a value. Tags between sections are skipped (kept raw).
  static Structure Build(const DxfFile& file);

  const std::vector<Section>& Sections() const { return sections_; }
  const Section* FindSection(std::string_view name) const;

  const std::vector<HeaderVariable>& HeaderVariables() const { return header_; }
  // Exact, case-sensitive name ("$ACADVER").
  const HeaderVariable* FindHeaderVariable(std::string_view name) const;

  const std::vector<Record>& Classes() const { return classes_; }
  const std::vector<Table>& Tables() const { return tables_; }
  const Table* FindTable(std::string_view name) const;
  const std::vector<Block>& Blocks() const { return blocks_; }
  std::span<const Record> Entities() const { return entities_; }
  const std::vector<Record>& Objects() const { return objects_; }

 private:
  std::vector<Section> sections_;
  std::vector<HeaderVariable> header_;
  std::vector<Record> classes_;
  std::vector<Table> tables_;
  std::vector<Block> blocks_;
  ParallelArray<Record> entities_;
  std::vector<Record> objects_;
};

// Tag indices of the record's 100 subclass markers, in order.
std::vector<std::size_t> SubclassMarkers(const DxfFile& file, const Record& record);

// An app-data group `102 {NAME` ... `102 }`: `tags` spans both braces.
struct AppDataGroup {
  std::string name;  // "ACAD_REACTORS", without the brace
  TagRange tags;
};
std::vector<AppDataGroup> AppDataGroups(const DxfFile& file, const Record& record);

// One application's XDATA: the 1001 tag and the tags up to the next 1001 or the record's end.
struct XDataGroup {
  std::string appName;  // "PE_URL"
  TagRange tags;
};
std::vector<XDataGroup> XDataGroups(const DxfFile& file, const Record& record);

// First tag with `code` in [range), or kNoTag.
std::size_t FindCode(const DxfFile& file, TagRange range, int code);

}  // namespace korvelin::engine::dxf
