/*
 * Gathers drawing paths into one sorted vector without repeats and cuts shards from it.
 * CollectDrawings passes each argument to a Collector, which treats it as a list file, a folder or
 * a single path. Lines of a list file come back through the same branching one level deeper, so a
 * list may name folders and further lists. By each route paths end in one vector, capped as it
 * grows and put in order once at the end. ShardOf picks by position, so shards fit together only
 * when cut from the same list.
 */
#include "cli/batch_list.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "core/ascii_case.h"
#include "platform/input_file.h"

namespace korvelin::cli {
namespace {

namespace fs = std::filesystem;

// List files are read whole within this bound.
constexpr std::size_t kMaxListBytes = 256u * 1024u * 1024u;
// Lists naming lists end here, so that a list naming itself does not recurse without end.
constexpr int kMaxListDepth = 8;

bool IsDrawingName(const fs::path& path) { return EqualsNoCase(path.extension().string(), ".dxf"); }

// Resolves links and dot segments where the path exists, so that two spellings of one file become
// equal strings and count as a repeat. If that fails, the plain absolute path serves.
std::string Absolute(const fs::path& path) {
  std::error_code ec;
  fs::path absolute = fs::weakly_canonical(fs::absolute(path), ec);
  return (ec ? fs::absolute(path) : absolute).string();
}

class Collector {
 public:
  void Add(const std::string& path, bool fromCommandLine, int depth) {
    if (path.starts_with("@")) {
      AddList(path.substr(1), depth);
      return;
    }
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (fs::is_directory(status)) {
      AddFolder(path);
    } else if (fs::exists(status) || !fromCommandLine) {
      Push(Absolute(path));
    } else {
      throw BatchListError("\"" + path + "\" names no file or folder");
    }
  }

  std::vector<std::string> Take() {
    // Sorting must come first, since unique drops only neighbours: b, a, b becomes a, b, b and
    // then a, b.
    std::sort(drawings_.begin(), drawings_.end());
    drawings_.erase(std::unique(drawings_.begin(), drawings_.end()), drawings_.end());
    return std::move(drawings_);
  }

 private:
  void AddFolder(const fs::path& folder) {
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    if (ec)
      throw BatchListError("cannot read the folder \"" + folder.string() + "\": " + ec.message());
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
      if (ec) {
        throw BatchListError("cannot read the folder \"" + folder.string() + "\": " + ec.message());
      }
      // An entry whose type cannot be read is passed over instead of ending the search.
      std::error_code typeError;
      if (it->is_regular_file(typeError) && IsDrawingName(it->path())) Push(Absolute(it->path()));
    }
  }

  void AddList(const std::string& listPath, int depth) {
    // The command line starts at depth 0, so lists at depths 0 to 7 are read and one at depth 8
    // throws.
    if (depth >= kMaxListDepth) {
      throw BatchListError("the list \"" + listPath + "\" is nested more than " +
                           std::to_string(kMaxListDepth) + " lists deep");
    }
    std::string text;
    try {
      text = platform::ReadInputFile(listPath, "drawing list", kMaxListBytes, "256 MiB");
    } catch (const std::exception& error) {
      throw BatchListError(error.what());
    }
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      // A list with CRLF line ends would otherwise leave the carriage return in the file name.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const auto first = line.find_first_not_of(" \t");
      if (first == std::string::npos || line[first] == '#') continue;
      const auto last = line.find_last_not_of(" \t");
      Add(line.substr(first, last - first + 1), false, depth + 1);
    }
  }

  void Push(std::string path) {
    if (drawings_.size() >= kMaxBatchDrawings) {
      throw BatchListError("the batch holds more than " + std::to_string(kMaxBatchDrawings) +
                           " drawings; split it into several");
    }
    drawings_.push_back(std::move(path));
  }

  std::vector<std::string> drawings_;
};

}  // namespace

std::vector<std::string> CollectDrawings(const std::vector<std::string>& paths) {
  Collector collector;
  for (const std::string& path : paths) collector.Add(path, true, 0);
  return collector.Take();
}

std::vector<std::string> ShardOf(const std::vector<std::string>& drawings, int index, int count) {
  std::vector<std::string> shard;
  if (count < 1 || index < 1 || index > count) return shard;
  // With index 2, count 3 and seven drawings this takes positions 1 and 4.
  for (std::size_t i = static_cast<std::size_t>(index - 1); i < drawings.size();
       i += static_cast<std::size_t>(count)) {
    shard.push_back(drawings[i]);
  }
  return shard;
}

}  // namespace korvelin::cli
