// Writing a plot file so that it appears whole or not at all, bounded in size, and the object
// identifiers of plot packages.
//
// A waiting reader (the split polls for the file's existence) must never see a half-written
// file, so the bytes go to a temporary file beside the target, which is renamed into place at
// Commit. Plots stream their bytes through a PlotFile as they are made, so a plot never holds
// its whole file in memory; the file stops at a bound on its size with a clear PlotError, so a
// drawing whose arrays multiply cannot fill the disk. Every failure names the file and the
// operating system's reason. Not a general file layer: no fsync, no locking. One thread per
// PlotFile; two writers of the same path race only at the rename.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace korvelin::engine::plot {

// The largest plot file a plot writes (1 GiB): far beyond any sheet a printer takes, well
// inside the 4 GiB a DWF package's 32-bit ZIP offsets reach.
inline constexpr std::uint64_t kMaxPlotFileBytes = std::uint64_t{1} << 30;

// Where the bytes of a plot file go: appended in order, with earlier bytes patched in place.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(std::string_view bytes) = 0;
  // Overwrites bytes already written, starting `offset` bytes from the start.
  virtual void WriteAt(std::uint64_t offset, std::string_view bytes) = 0;
  virtual std::uint64_t Size() const = 0;
};

// A sink into memory, for packages assembled whole (tests, rewrites of small packages).
class StringSink : public ByteSink {
 public:
  void Write(std::string_view bytes) override { bytes_.append(bytes); }
  void WriteAt(std::uint64_t offset, std::string_view bytes) override;
  std::uint64_t Size() const override { return bytes_.size(); }
  std::string Take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

// A plot file under way: a temporary file beside `path` until Commit renames it into place.
// Destroying an uncommitted PlotFile removes the temporary file, so a plot that fails leaves
// nothing behind and an earlier file at `path` unchanged.
class PlotFile : public ByteSink {
 public:
  // Creates the temporary file. Throws PlotError naming `path` and the reason.
  explicit PlotFile(std::filesystem::path path, std::uint64_t maxBytes = kMaxPlotFileBytes);
  ~PlotFile() override;
  PlotFile(const PlotFile&) = delete;
  PlotFile& operator=(const PlotFile&) = delete;

  // Throw PlotError naming the file and the reason (a full disk, the size bound).
  void Write(std::string_view bytes) override;
  void WriteAt(std::uint64_t offset, std::string_view bytes) override;
  std::uint64_t Size() const override { return size_; }

  // Writes what is buffered, closes the file and renames it to `path`. Throws PlotError.
  void Commit();

 private:
  void Flush();
  [[noreturn]] void Fail(const std::string& what, int error) const;

  std::filesystem::path path_;
  std::filesystem::path temporary_;
  std::uint64_t maxBytes_;
  int fd_ = -1;
  std::uint64_t size_ = 0;     // bytes written, buffered ones included
  std::uint64_t flushed_ = 0;  // bytes already handed to the file
  std::string buffer_;
};

// Writes `bytes` to `path` through a PlotFile. Throws PlotError naming the path and the reason;
// no temporary file is left behind and an earlier file at `path` is unchanged.
void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::uint64_t maxBytes = kMaxPlotFileBytes);

// A random (version 4) UUID from std::random_device, as 8-4-4-4-12 upper-case hex digits.
std::string NewUuid();

}  // namespace korvelin::engine::plot
