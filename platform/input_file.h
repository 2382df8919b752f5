// Opening a file that is read as input (a drawing, a configuration, a sign list, a picture).
//
// Only a regular file is read: a directory, FIFO, device or socket is refused with what it is
// ("is a directory", "is a FIFO", "is a character device"), and opening never blocks on a FIFO
// or a device, so that a path naming one fails at once instead of waiting forever or reading
// without end. Every failure names the file and gives the operating system's reason. This is
// the one place that decides what may be read as input; it does not decide how the bytes are
// parsed. Safe to call from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/failure.h"

namespace korvelin::platform {

// A file that cannot be read as input. what() is the whole description, for example
// "cannot open sign list signs.xml: is a FIFO".
class InputFileError : public korvelin::Failure {
 public:
  enum class Reason { kOpen, kNotRegular, kRead, kTooLarge };
  InputFileError(Reason reason, const std::string& description)
      : Failure(description), reason_(reason) {}
  Reason reason() const { return reason_; }

 private:
  Reason reason_;
};

// The operating system's description of `error` (an errno value), as strerror gives it.
std::string ErrorText(int error);

// What a file of this st_mode is, as the words that follow "is": "a directory", "a FIFO",
// "a character device", "a block device", "a socket", "a symbolic link", "a regular file".
std::string FileTypeWords(unsigned mode);

// An open regular file, read-only. Move-only; closes its descriptor when destroyed.
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens `path`, following symbolic links. `what` names the kind of input in messages
  // ("drawing", "sign list"); `name` is how the file is named in them (the path as given).
  // Throws InputFileError when the file cannot be opened or is not a regular file.
  static InputFile Open(const std::filesystem::path& path, std::string_view what,
                        std::string_view name);

  int Descriptor() const { return fd_; }
  // The size the file had when it was opened.
  std::uint64_t Size() const { return size_; }
  // Gives up the descriptor to the caller, who closes it.
  int Release();

  // Reads the whole file, failing once more than `maxSize` bytes were read (so a file that
  // grows while read is bounded too). `limitWords` describes the limit in that message
  // ("64 MiB"). Throws InputFileError.
  std::string ReadAll(std::size_t maxSize, std::string_view limitWords);

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::string what_;
  std::string name_;
};

// Open plus ReadAll, for the inputs read whole.
std::string ReadInputFile(const std::filesystem::path& path, std::string_view what,
                          std::size_t maxSize, std::string_view limitWords);

}  // namespace korvelin::platform
