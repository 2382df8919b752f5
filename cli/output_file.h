// A file that the command line writes (the result document, the event file): written to a
// temporary file beside it and renamed into place once complete, so that the file named appears
// only when the run has something to put there, and whole; and the check that no such file is
// one of the run's inputs.
//
// Creating the temporary file at the start finds a folder that cannot be written before the
// run; discarding an OutputFile, or a failure, removes the temporary and leaves the named file
// as it was. A symbolic link given as output is followed, so the link stays. This is not the
// drawing's save (that is the engine's). Move-only; one thread.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace korvelin::cli {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the temporary file for `path`. `what` names the file in messages ("output file").
  // Throws std::runtime_error "cannot write the <what> <path>: <reason>".
  static OutputFile Create(const std::string& path, const std::string& what);

  std::ostream& Stream() { return stream_; }
  // Flushes the temporary file to disk and renames it over the named file. Throws
  // std::runtime_error naming the file and the reason.
  void Commit();

 private:
  void Discard() noexcept;

  std::string path_;
  std::string what_;
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  std::ofstream stream_;
};

// A file named on the command line, and the words that say what it is ("the drawing").
struct NamedFile {
  std::string path;
  std::string role;
};

// The usage error for the first output that is the same file as an input or as an earlier
// output (by any path, symbolic link or hard link: same device and inode), or nullopt.
std::optional<std::string> OutputOverInput(const std::vector<NamedFile>& inputs,
                                           const std::vector<NamedFile>& outputs);

}  // namespace korvelin::cli
