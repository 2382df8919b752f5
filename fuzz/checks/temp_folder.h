// A private folder under the system's temporary directory, removed with everything in it when
// the object goes. Creation throws std::filesystem::filesystem_error when no folder can be made.
// One owner; not shared between threads.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace korvelin::fuzz {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Writes `bytes` to `path`, replacing it. Throws std::runtime_error naming the file on failure.
void WriteFile(const std::filesystem::path& path, std::string_view bytes);
// The file's whole content. Throws std::runtime_error naming the file when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

}  // namespace korvelin::fuzz
