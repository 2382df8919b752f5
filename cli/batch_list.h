// The drawings of a batch: the folders, drawings and @list files of the command line turned into
// one sorted list of absolute paths without repeats, and the shard of it one batch takes.
//
// A folder is searched recursively for files ending in ".dxf" (any letter case); a file is taken
// as it is; "@FILE" names a list file whose lines are paths (relative ones from the current
// directory; blank lines and lines starting with "#" are skipped), each a drawing or a folder.
// Not a reader of drawings: whether a file is one is for its run to find. Pure apart from the
// file-system reads; single-threaded.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace korvelin::cli {

// The most drawings one batch takes.
inline constexpr std::size_t kMaxBatchDrawings = 10'000'000;

// A path of the command line that names nothing, a list file that cannot be read, or a list
// beyond kMaxBatchDrawings. The message names the path.
class BatchListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The sorted drawing list of `paths`. A path named inside a list file that does not exist is
// kept (its run then fails and is logged); one given on the command line throws.
std::vector<std::string> CollectDrawings(const std::vector<std::string>& paths);

// The drawings of shard `index` (1-based) of `count`: every count-th drawing of the sorted list,
// starting with the index-th, so that the shards together hold each drawing exactly once.
std::vector<std::string> ShardOf(const std::vector<std::string>& drawings, int index, int count);

}  // namespace korvelin::cli
