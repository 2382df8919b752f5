// A minimal ZIP archive writer: entries deflated (or, when written whole, stored when deflating
// does not pay), local headers, central directory and end record, no ZIP64, no encryption.
//
// The archive goes to a ByteSink after whatever the sink already holds (the 12-byte DWF header):
// every offset written counts from the start of the whole file, prefix included, as DWF readers
// and unzip expect. An entry is either added whole (Add) or streamed (BeginEntry, Append,
// EndEntry): a streamed entry is deflated as it comes and its local header patched with the CRC
// and sizes at the end, so the file needs no data descriptors. Only the central directory is
// kept in memory. One thread.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/plot/file_output.h"

namespace korvelin::engine::plot {

class ZipWriter {
 public:
  explicit ZipWriter(ByteSink& sink);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // Adds an entry named `name` (ASCII, '/' as separator) holding `data`. Throws PlotError when
  // the archive would outgrow the 32-bit ZIP limits (4 GiB, 65,535 entries) or zlib fails.
  void Add(std::string_view name, std::string_view data);

  // Starts a streamed entry; Append deflates its bytes into the sink, EndEntry finishes it and
  // returns its uncompressed size. Throw like Add. No other entry may start meanwhile.
  void BeginEntry(std::string_view name);
  void Append(std::string_view data);
  std::uint64_t EndEntry();

  // The central directory and the end record. The writer is then spent.
  void Finish();

 private:
  void LocalHeader(std::string_view name, std::uint16_t method, std::uint32_t crc,
                   std::uint32_t packed, std::uint32_t size);
  void CentralEntry(std::string_view name, std::uint16_t method, std::uint32_t crc,
                    std::uint32_t packed, std::uint32_t size, std::uint32_t offset);
  void Drain(int flush);

  ByteSink& sink_;
  std::string central_;
  std::uint32_t entries_ = 0;
  std::uint16_t dosTime_ = 0;
  std::uint16_t dosDate_ = 0;

  // The streamed entry under way.
  std::unique_ptr<z_stream> stream_;
  std::string streamName_;
  std::uint64_t streamOffset_ = 0;
  std::uint64_t streamSize_ = 0;
  std::uint64_t streamPacked_ = 0;
  std::uint32_t streamCrc_ = 0;
  std::string deflated_;
};

}  // namespace korvelin::engine::plot
