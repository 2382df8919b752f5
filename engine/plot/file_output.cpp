/*
 * Streams plot output to disk through a temporary file that takes the target's name only at the
 * end. PlotFile gathers bytes in `buffer_`, Flush hands them to the descriptor, WriteAt patches
 * bytes already counted, and Commit flushes, closes and renames. `fd_` carries the state: while it
 * is non-negative the temporary file exists and the destructor removes it. The temporary names and
 * NewUuid both draw their digits from RandomHex.
 */
#include "engine/plot/file_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

#include "engine/plot/plot_error.h"

namespace korvelin::engine::plot {

namespace {

// Bytes gathered before one write(2).
constexpr std::size_t kBufferBytes = 1 << 18;

std::string RandomHex(std::size_t digits) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::random_device device;
  std::string text;
  while (text.size() < digits) {
    // One 32-bit draw yields eight digits, lowest four bits first, so a file suffix takes one draw
    // and a UUID four.
    std::uint32_t bits = device();
    for (int k = 0; k < 8 && text.size() < digits; ++k, bits >>= 4) text += kHex[bits & 0xF];
  }
  return text;
}

std::string Reason(int error) { return std::generic_category().message(error); }

// A temporary file beside `path`: its name with ".part-" and eight random digits, or, where that
// would be longer than the folder's names may be, a hidden name keeping the start of it, so that
// a plot file whose own name fits can always be written.
std::filesystem::path TemporaryBeside(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  const std::string suffix = ".part-" + RandomHex(8);
  const std::filesystem::path folder = path.parent_path();
  const std::filesystem::path where = folder.empty() ? std::filesystem::path(".") : folder;
  const long limit = ::pathconf(where.c_str(), _PC_NAME_MAX);
  // pathconf returns -1 both on failure and where there is no limit; 255 is used then.
  const std::size_t nameMax = limit > 0 ? static_cast<std::size_t>(limit) : 255;
  if (name.size() + suffix.size() <= nameMax) {
    std::filesystem::path temporary = path;
    temporary += suffix;
    return temporary;
  }
  // With a limit of 255 and the 14-byte suffix, names up to 241 bytes are kept whole. A longer one
  // keeps at most 240 bytes, since the leading dot takes one: 1 + 240 + 14 = 255.
  std::size_t keep = nameMax > suffix.size() + 1 ? nameMax - suffix.size() - 1 : 0;
  keep = std::min(keep, name.size());
  // Cut at the start of a UTF-8 sequence, so the name stays readable.
  while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return folder / ("." + name.substr(0, keep) + suffix);
}

}  // namespace

void StringSink::WriteAt(std::uint64_t offset, std::string_view bytes) {
  bytes_.replace(static_cast<std::size_t>(offset), bytes.size(), bytes);
}

PlotFile::PlotFile(std::filesystem::path path, std::uint64_t maxBytes)
    : path_(std::move(path)), maxBytes_(maxBytes) {
  // A fresh name each try; O_EXCL never opens someone else's file.
  for (int attempt = 0; attempt < 8 && fd_ < 0; ++attempt) {
    temporary_ = TemporaryBeside(path_);
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Only a name collision earns another try with new digits; other errors end the loop with
    // `errno` intact for the message.
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    const int error = errno;
    throw PlotError("cannot create plot file " + path_.string() + ": " + Reason(error) +
                    " (writing through " + temporary_.filename().string() + ")");
  }
  buffer_.reserve(kBufferBytes);
}

PlotFile::~PlotFile() {
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(temporary_.c_str());
  }
}

void PlotFile::Fail(const std::string& what, int error) const {
  throw PlotError(what + " " + path_.string() + ": " + Reason(error) + " (after " +
                  std::to_string(flushed_) + " bytes)");
}

void PlotFile::Write(std::string_view bytes) {
  if (fd_ < 0) throw PlotError("plot file " + path_.string() + " is already closed");
  // Compared by subtraction, which cannot wrap because `size_` never exceeds `maxBytes_`.
  if (bytes.size() > maxBytes_ - size_) {
    throw PlotError("plot file " + path_.string() + " would grow beyond " +
                    std::to_string(maxBytes_) +
                    " bytes, the bound on one plot's output; plot stopped");
  }
  size_ += bytes.size();
  if (buffer_.size() + bytes.size() > kBufferBytes) Flush();
  // A chunk this large finds the buffer empty: anything held would have pushed the sum over the
  // limit and been flushed just above. The assignment therefore loses nothing.
  if (bytes.size() >= kBufferBytes) {
    buffer_.assign(bytes);
    Flush();
    return;
  }
  buffer_.append(bytes);
}

void PlotFile::Flush() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("cannot write plot file", errno);
    }
    // write(2) may take fewer bytes than offered; the loop goes on from where it stopped.
    done += static_cast<std::size_t>(n);
    flushed_ += static_cast<std::uint64_t>(n);
  }
  buffer_.clear();
}

void PlotFile::WriteAt(std::uint64_t offset, std::string_view bytes) {
  if (fd_ < 0) throw PlotError("plot file " + path_.string() + " is already closed");
  if (offset + bytes.size() > size_) {
    throw PlotError("plot file " + path_.string() + ": patch beyond the bytes written");
  }
  // The patched range may still sit in the buffer, so it must reach the file first. pwrite leaves
  // the file position alone, and later appends continue at the end.
  Flush();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("cannot write plot file", errno);
    }
    done += static_cast<std::size_t>(n);
  }
}

void PlotFile::Commit() {
  // A failure here leaves `fd_` set, so the destructor still removes the temporary file.
  Flush();
  const int fd = fd_;
  // Given up before close, so that the destructor cannot close the same descriptor number again.
  fd_ = -1;
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temporary_.c_str());
    Fail("cannot write plot file", error);
  }
  if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary_.c_str());
    throw PlotError("cannot move plot file into place at " + path_.string() + ": " + Reason(error));
  }
}

void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::uint64_t maxBytes) {
  PlotFile file(path, maxBytes);
  file.Write(bytes);
  file.Commit();
}

std::string NewUuid() {
  std::string hex = RandomHex(32);
  hex[12] = '4';                  // version 4
  // The digit's character code picks the variant: 'C' is 67, 67 % 4 is 3, which gives 'B'.
  hex[16] = "89AB"[hex[16] % 4];  // RFC 4122 variant
  return hex.substr(0, 8) + '-' + hex.substr(8, 4) + '-' + hex.substr(12, 4) + '-' +
         hex.substr(16, 4) + '-' + hex.substr(20, 12);
}

}  // namespace korvelin::engine::plot
