// A minimal ZIP archive writer: entries deflated (or stored when deflating does not pay), local
// headers, central directory and end record, no ZIP64, no encryption.
//
// The archive may follow a prefix (the 12-byte DWF header): every offset written counts from
// the start of the whole file, prefix included, as DWF readers and unzip expect. Entries are
// kept in memory; Finish returns the bytes. One thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvelin::engine::plot {

class ZipWriter {
 public:
  // `prefix` is written before the first local header and counted in every offset.
  explicit ZipWriter(std::string prefix);

  // Adds an entry named `name` (ASCII, '/' as separator) holding `data`. Throws PlotError when
  // the archive would outgrow the 32-bit ZIP limits (4 GiB, 65,535 entries) or zlib fails.
  void Add(std::string_view name, std::string_view data);

  // The whole file: prefix, entries, central directory, end record. The writer is then spent.
  std::string Finish();

 private:
  std::string out_;
  std::string central_;
  std::uint32_t entries_ = 0;
  std::uint16_t dosTime_ = 0;
  std::uint16_t dosDate_ = 0;
};

}  // namespace korvelin::engine::plot
