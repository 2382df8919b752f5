#include "engine/dxf/structure.h"

#include "core/parallel_slices.h"
#include "engine/dxf/dxf_error.h"
#include "engine/dxf/group_code.h"

namespace korvelin::engine::dxf {

static_assert(sizeof(Record) <= 64, "a Record is kept per entity of the file");

namespace {

// The records that may follow an entity of this type and belong to it (before its SEQEND);
// empty for an entity that has none.
std::string_view FollowerOf(std::string_view type) {
  return type == "INSERT" ? "ATTRIB" : type == "POLYLINE" ? "VERTEX" : "";
}

class Builder {
 public:
  explicit Builder(const DxfFile& file) : file_(file), n_(file.TagCount()) {}

  bool IsZero(std::size_t i, std::string_view value) const {
    return file_.Code(i) == kStructureCode && file_.Raw(i) == value;
  }

  // Index of the next 0 tag after `i`, or n_.
  std::size_t NextRecord(std::size_t i) const {
    ++i;
    while (i < n_ && file_.Code(i) != kStructureCode) ++i;
    return i;
  }

  Record ReadRecord(std::size_t i) const {
    Record r;
    r.type = file_.Raw(i);
    std::size_t end = NextRecord(i);
    r.tags = {i, end};
    r.xdataBegin = static_cast<std::uint32_t>(end);
    int handleCode = r.type == "DIMSTYLE" ? kDimStyleHandleCode : kHandleCode;
    bool handleSeen = false;
    bool ownerSeen = false;
    int appDataDepth = 0;
    for (std::size_t j = i + 1; j < end; ++j) {
      int code = file_.Code(j);
      if (code == kXDataAppCode) {
        r.xdataBegin = static_cast<std::uint32_t>(j);
        break;
      }
      if (code == kAppDataCode) {
        std::string_view v = file_.Raw(j);
        if (!v.empty() && v.front() == '{')
          ++appDataDepth;
        else if (v == "}" && appDataDepth > 0)
          --appDataDepth;
      } else if (code == handleCode && !handleSeen) {
        handleSeen = true;
        r.handle = file_.Handle(j);
      } else if (code == kOwnerCode && !ownerSeen && appDataDepth == 0) {
        ownerSeen = true;
        r.owner = file_.Handle(j);
      }
    }
    return r;
  }

  // Reads the entities from `i` up to the 0 tag named `stop`, joining followers to their
  // INSERT or POLYLINE. Returns the index of the stop tag.
  //
  // A first pass goes through the 0 tags only: it finds the stop tag (or the EOF, ENDSEC or
  // SECTION that comes first, which is an error) and where each entity that is not a follower
  // begins. The entities are then read into their places, on worker threads when they are
  // many; a bad value fails as the first bad entity in order would on one thread.
  std::size_t ReadEntities(std::size_t i, std::string_view stop, std::string_view where,
                           ParallelArray<Record>& out) const {
    std::vector<std::size_t> starts;
    std::string_view follower;
    std::size_t j = i;
    for (; j < n_; ++j) {
      if (file_.Code(j) != kStructureCode) continue;
      const std::string_view type = file_.Raw(j);
      if (type == stop) break;
      if (type == "EOF" || type == "ENDSEC" || type == "SECTION") {
        throw DxfError(std::string(where) + " is not closed by " + std::string(stop) + " (" +
                       file_.Where(j) + ")");
      }
      if (!follower.empty() && (type == follower || type == "SEQEND")) {
        if (type == "SEQEND") follower = {};
        continue;
      }
      starts.push_back(j);
      follower = FollowerOf(type);
    }
    if (j >= n_) {
      throw DxfError(std::string(where) + " is not closed by " + std::string(stop) + " (" +
                     file_.Name() + ", end of file)");
    }
    // A second section of the same kind adds to the first.
    const std::size_t first = out.size();
    const bool concurrent = starts.size() >= kConcurrentItemsFrom;
    ParallelArray<Record> all(first + starts.size(), concurrent);
    for (std::size_t k = 0; k < first; ++k) all[k] = std::move(out[k]);
    out = std::move(all);
    ParallelSlices(starts.size(), concurrent, [&](std::size_t begin, std::size_t end) {
      for (std::size_t k = begin; k < end; ++k) out[first + k] = ReadEntity(starts[k]);
    });
    return j;
  }

  // The entity whose 0 tag is `i`, with its followers.
  Record ReadEntity(std::size_t i) const {
    Record r = ReadRecord(i);
    const std::string_view follower = FollowerOf(r.type);
    if (follower.empty()) return r;
    i = r.tags.end;
    while (i < n_ && (IsZero(i, follower) || IsZero(i, "SEQEND"))) {
      Record f = ReadRecord(i);
      i = f.tags.end;
      bool last = f.type == "SEQEND";
      r.followers.push_back(std::move(f));
      if (last) break;
    }
    return r;
  }

  std::size_t ReadHeader(std::size_t i, std::vector<HeaderVariable>& out) const {
    while (i < n_ && !IsZero(i, "ENDSEC")) {
      if (file_.Code(i) != kVariableCode) {
        if (file_.Code(i) == kStructureCode) break;
        file_.Fail(file_.Value(i), "header value without a variable name");
      }
      HeaderVariable var;
      var.name = std::string(file_.Raw(i));
      var.nameTag = i;
      std::size_t j = i + 1;
      while (j < n_ && file_.Code(j) != kVariableCode && file_.Code(j) != kStructureCode) ++j;
      var.values = {i + 1, j};
      if (var.values.Empty()) {
        file_.Fail(file_.Value(i), "header variable " + var.name + " has no value" +
                                       (j >= n_ ? ": the file ends there" : ""));
      }
      out.push_back(std::move(var));
      i = j;
    }
    return i;
  }

  std::size_t ReadTables(std::size_t i, std::vector<Table>& out) const {
    while (i < n_ && IsZero(i, "TABLE")) {
      Table t;
      t.head = ReadRecord(i);
      if (std::size_t nameTag = FindCode(file_, t.head.tags, kNameCode); nameTag != kNoTag) {
        t.name = std::string(file_.Raw(nameTag));
      }
      std::vector<Record> records;
      i = t.head.tags.end;
      while (i < n_ && !IsZero(i, "ENDTAB")) {
        if (IsZero(i, "ENDSEC") || IsZero(i, "EOF") || IsZero(i, "TABLE")) {
          throw DxfError("table " + t.name + " is not closed by ENDTAB (" + file_.Where(i) + ")");
        }
        Record r = ReadRecord(i);
        i = r.tags.end;
        t.records.push_back(std::move(r));
      }
      if (i >= n_) {
        throw DxfError("table " + t.name + " is not closed by ENDTAB (" + file_.Name() +
                       ", end of file)");
      }
      t.endTab = i;
      i = NextRecord(i);
      out.push_back(std::move(t));
    }
    return i;
  }

  std::size_t ReadBlocks(std::size_t i, std::vector<Block>& out) const {
    while (i < n_ && IsZero(i, "BLOCK")) {
      Block b;
      b.begin = ReadRecord(i);
      if (std::size_t nameTag = FindCode(file_, b.begin.tags, kNameCode); nameTag != kNoTag) {
        b.name = file_.Text(nameTag);
      }
      i = ReadEntities(b.begin.tags.end, "ENDBLK", "block " + b.name, b.entities);
      b.end = ReadRecord(i);
      i = b.end.tags.end;
      out.push_back(std::move(b));
    }
    return i;
  }

  std::size_t ReadRecords(std::size_t i, std::vector<Record>& out) const {
    while (i < n_ && !IsZero(i, "ENDSEC")) {
      if (IsZero(i, "EOF") || IsZero(i, "SECTION")) break;
      Record r = ReadRecord(i);
      i = r.tags.end;
      out.push_back(std::move(r));
    }
    return i;
  }

  const DxfFile& file_;
  std::size_t n_;
};

}  // namespace

Structure Structure::Build(const DxfFile& file) {
  Structure s;
  Builder b(file);
  const std::size_t n = file.TagCount();
  std::size_t i = 0;
  while (i < n) {
    if (b.IsZero(i, "EOF")) break;
    if (!b.IsZero(i, "SECTION")) {
      // Some writers put tags between sections (header variables after the HEADER's ENDSEC).
      // They stay in the file as raw bytes; the structure skips them.
      ++i;
      while (i < n && !b.IsZero(i, "SECTION") && !b.IsZero(i, "EOF")) ++i;
      continue;
    }
    Section sec;
    sec.begin = i;
    if (i + 1 >= n || file.Code(i + 1) != kNameCode) {
      file.Fail(file.Value(i), "SECTION without a name");
    }
    sec.name = std::string(file.Raw(i + 1));
    std::size_t j = i + 2;
    if (sec.name == "HEADER") {
      j = b.ReadHeader(j, s.header_);
    } else if (sec.name == "CLASSES") {
      j = b.ReadRecords(j, s.classes_);
    } else if (sec.name == "TABLES") {
      j = b.ReadTables(j, s.tables_);
    } else if (sec.name == "BLOCKS") {
      j = b.ReadBlocks(j, s.blocks_);
    } else if (sec.name == "ENTITIES") {
      j = b.ReadEntities(j, "ENDSEC", "section ENTITIES", s.entities_);
    } else if (sec.name == "OBJECTS") {
      j = b.ReadRecords(j, s.objects_);
    }
    // Anything not understood (an unknown section, THUMBNAILIMAGE) up to ENDSEC stays raw.
    while (j < n && !b.IsZero(j, "ENDSEC")) {
      if (b.IsZero(j, "SECTION") || b.IsZero(j, "EOF")) break;
      ++j;
    }
    if (j >= n || !b.IsZero(j, "ENDSEC")) {
      throw DxfError("section " + sec.name + " is not closed by ENDSEC (" +
                     (j < n ? file.Where(j) : file.Name() + ", end of file") + ")");
    }
    sec.end = j;
    s.sections_.push_back(std::move(sec));
    i = j + 1;
  }
  // Every drawing ends with its EOF tag. A file that stops at the end of a section without one
  // was cut short there, and would otherwise pass for a whole drawing that lacks the rest.
  if (i >= n) {
    throw DxfError("the file ends before its EOF tag: it is cut short (" + file.Name() +
                   ", end of file)");
  }
  return s;
}

const Section* Structure::FindSection(std::string_view name) const {
  for (const Section& s : sections_) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

const HeaderVariable* Structure::FindHeaderVariable(std::string_view name) const {
  for (const HeaderVariable& v : header_) {
    if (v.name == name) return &v;
  }
  return nullptr;
}

const Table* Structure::FindTable(std::string_view name) const {
  for (const Table& t : tables_) {
    if (t.name == name) return &t;
  }
  return nullptr;
}

std::vector<std::size_t> SubclassMarkers(const DxfFile& file, const Record& record) {
  std::vector<std::size_t> out;
  for (std::size_t i = record.tags.begin + 1; i < record.xdataBegin; ++i) {
    if (file.Code(i) == kSubclassCode) out.push_back(i);
  }
  return out;
}

std::vector<AppDataGroup> AppDataGroups(const DxfFile& file, const Record& record) {
  std::vector<AppDataGroup> out;
  for (std::size_t i = record.tags.begin + 1; i < record.xdataBegin; ++i) {
    if (file.Code(i) != kAppDataCode) continue;
    std::string_view v = file.Raw(i);
    if (v.empty() || v.front() != '{') continue;
    std::size_t j = i + 1;
    while (j < record.xdataBegin && !(file.Code(j) == kAppDataCode && file.Raw(j) == "}")) ++j;
    if (j >= record.xdataBegin) file.Fail(file.Value(i), "app-data group not closed by \"102 }\"");
    out.push_back(AppDataGroup{std::string(v.substr(1)), {i, j + 1}});
    i = j;
  }
  return out;
}

std::vector<XDataGroup> XDataGroups(const DxfFile& file, const Record& record) {
  std::vector<XDataGroup> out;
  for (std::size_t i = record.xdataBegin; i < record.tags.end;) {
    std::size_t j = i + 1;
    while (j < record.tags.end && file.Code(j) != kXDataAppCode) ++j;
    out.push_back(XDataGroup{file.Text(i), {i, j}});
    i = j;
  }
  return out;
}

std::size_t FindCode(const DxfFile& file, TagRange range, int code) {
  for (std::size_t i = range.begin; i < range.end; ++i) {
    if (file.Code(i) == code) return i;
  }
  return kNoTag;
}

}  // namespace korvelin::engine::dxf
