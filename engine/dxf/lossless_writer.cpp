#include "engine/dxf/lossless_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "engine/dxf/dxf_error.h"
#include "engine/dxf/group_code.h"
#include "engine/dxf/tag_writer.h"

namespace korvelin::engine::dxf {
namespace {

std::function<void(SaveStage)>& SaveHook() {
  static std::function<void(SaveStage)> hook;
  return hook;
}

const char* StageName(SaveStage stage) {
  switch (stage) {
    case SaveStage::kCreate:
      return "creating the temporary file";
    case SaveStage::kWrite:
      return "writing";
    case SaveStage::kSync:
      return "flushing to disk";
    case SaveStage::kRename:
      return "replacing the target";
  }
  return "saving";
}

struct Edit {
  std::size_t begin;
  std::size_t end;
  std::string bytes;
  std::size_t order;  // call order among edits at the same place
};

}  // namespace

void PatchSet::ReplaceValue(std::size_t index, NewTag value) {
  values_.insert_or_assign(index, std::move(value));
}

void PatchSet::ReplaceTags(TagRange range, std::vector<NewTag> tags) {
  ranges_.insert_or_assign(range.begin, std::make_pair(range.end, std::move(tags)));
}

void PatchSet::InsertAfter(std::size_t index, std::vector<NewTag> tags) {
  auto& list = inserts_[index];
  list.insert(list.end(), std::make_move_iterator(tags.begin()),
              std::make_move_iterator(tags.end()));
}

RenderedFile PatchSet::RenderPieces(const DxfFile& file) const {
  std::string_view src = file.Bytes();
  TagWriter writer(file);
  std::vector<Edit> edits;
  std::size_t order = 0;
  for (const auto& [index, tag] : inserts_) {
    std::string bytes;
    writer.Append(bytes, tag);
    std::size_t at = file.TagEnd(index);
    edits.push_back(Edit{at, at, std::move(bytes), order++});
  }
  for (const auto& [index, tag] : values_) {
    if (index >= file.TagCount() || file.Code(index) != tag.code) {
      throw DxfError("replacing a value with a different group code (" + file.Name() + ")");
    }
    const Tag& t = file.Tags()[index];
    std::string bytes = writer.ValueBytes(tag);
    std::size_t begin = t.offset;
    if (file.Style().flavour == Flavour::kBinary && KindOfCode(tag.code) == ValueKind::kBinary) {
      begin -= 1;  // the length byte goes too
      bytes.insert(bytes.begin(), static_cast<char>(bytes.size()));
    }
    edits.push_back(Edit{begin, t.offset + t.length, std::move(bytes), order++});
  }
  for (const auto& [begin, rest] : ranges_) {
    const auto& [end, tags] = rest;
    std::string bytes;
    writer.Append(bytes, tags);
    edits.push_back(Edit{file.TagBegin(begin), file.TagEnd(end - 1), std::move(bytes), order++});
  }
  std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) {
    if (a.begin != b.begin) return a.begin < b.begin;
    if ((a.begin == a.end) != (b.begin == b.end)) return a.begin == a.end;  // inserts first
    return a.order < b.order;
  });
  RenderedFile out;
  out.edits_.reserve(edits.size());
  for (Edit& e : edits) out.edits_.push_back(std::move(e.bytes));
  // Views into out.edits_ from here on: it is not changed again (moving it keeps its strings).
  std::size_t pos = 0;
  for (std::size_t k = 0; k < edits.size(); ++k) {
    const Edit& e = edits[k];
    if (e.begin < pos) throw DxfError("overlapping changes to " + file.Name());
    if (e.begin > pos) out.pieces_.push_back(src.substr(pos, e.begin - pos));
    if (!out.edits_[k].empty()) out.pieces_.push_back(out.edits_[k]);
    pos = e.end;
  }
  if (pos < src.size()) out.pieces_.push_back(src.substr(pos));
  return out;
}

std::string PatchSet::Render(const DxfFile& file) const { return RenderPieces(file).Join(); }

std::size_t RenderedFile::Size() const {
  std::size_t size = 0;
  for (std::string_view piece : pieces_) size += piece.size();
  return size;
}

std::string RenderedFile::Join() const {
  std::string out;
  out.reserve(Size());
  for (std::string_view piece : pieces_) out += piece;
  return out;
}

void SetSaveHookForTesting(std::function<void(SaveStage)> hook) { SaveHook() = std::move(hook); }

void SaveAtomically(const std::filesystem::path& target, std::string_view bytes) {
  SaveAtomically(target, std::span<const std::string_view>(&bytes, 1));
}

void SaveAtomically(const std::filesystem::path& target, std::span<const std::string_view> pieces) {
  static std::atomic<unsigned> counter{0};
  std::filesystem::path dir = target.parent_path();
  std::filesystem::path temp = dir / ("." + target.filename().string() + ".saving-" +
                                      std::to_string(::getpid()) + "-" + std::to_string(counter++));
  int fd = -1;
  SaveStage stage = SaveStage::kCreate;
  auto fail = [&](const std::string& why) -> DxfError {
    if (fd >= 0) ::close(fd);
    if (stage != SaveStage::kCreate || fd >= 0) ::unlink(temp.c_str());
    return DxfError("cannot save drawing " + target.string() + ": " + StageName(stage) +
                    " failed: " + why);
  };
  auto step = [&](SaveStage next) {
    stage = next;
    if (SaveHook()) SaveHook()(next);
  };
  try {
    step(SaveStage::kCreate);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) throw fail(std::strerror(errno));
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
    step(SaveStage::kWrite);
    // Written in slices, each handed to the disk at once, so the final fsync waits only for the
    // last ones instead of the whole file.
    constexpr std::size_t kSlice = std::size_t{2} << 20;
    std::size_t done = 0;  // bytes of the file written
    std::size_t flushed = 0;
    for (std::string_view piece : pieces) {
      std::size_t at = 0;
      while (at < piece.size()) {
        ssize_t n = ::write(fd, piece.data() + at, std::min(kSlice, piece.size() - at));
        if (n < 0) {
          if (errno == EINTR) continue;
          throw fail(std::strerror(errno));
        }
        at += static_cast<std::size_t>(n);
        done += static_cast<std::size_t>(n);
        if (done - flushed >= kSlice) {
          ::sync_file_range(fd, static_cast<off_t>(flushed), static_cast<off_t>(done - flushed),
                            SYNC_FILE_RANGE_WRITE);
          flushed = done;
        }
      }
    }
    step(SaveStage::kSync);
    if (::fsync(fd) != 0) throw fail(std::strerror(errno));
    int rc = ::close(fd);
    fd = -1;
    if (rc != 0) throw fail(std::strerror(errno));
    step(SaveStage::kRename);
    if (::rename(temp.c_str(), target.c_str()) != 0) throw fail(std::strerror(errno));
  } catch (const DxfError&) {
    throw;
  } catch (const std::exception& e) {
    throw fail(e.what());
  }
  // Make the rename itself durable; a failure here leaves a complete file, so it is not fatal.
  int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
}

}  // namespace korvelin::engine::dxf
