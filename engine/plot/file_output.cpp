#include "engine/plot/file_output.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <random>
#include <system_error>

#include "engine/plot/plot_error.h"

namespace korvelin::engine::plot {

namespace {

std::string RandomHex(std::size_t digits) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::random_device device;
  std::string text;
  while (text.size() < digits) {
    std::uint32_t bits = device();
    for (int k = 0; k < 8 && text.size() < digits; ++k, bits >>= 4) text += kHex[bits & 0xF];
  }
  return text;
}

}  // namespace

void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::path temporary = path;
  temporary += ".part-" + RandomHex(8);
  {
    errno = 0;
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) {
      // The stream keeps no reason of its own; the failed open(2) left it in errno.
      const int error = errno;
      throw PlotError("cannot create plot file " + path.string() + ": " +
                      (error != 0 ? std::generic_category().message(error)
                                  : std::string("the file cannot be opened for writing")) +
                      " (writing through " + temporary.filename().string() + ")");
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      throw PlotError("cannot write plot file " + path.string() + " (" +
                      std::to_string(bytes.size()) + " bytes)");
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    throw PlotError("cannot move plot file into place at " + path.string() + ": " +
                    error.message());
  }
}

std::string NewUuid() {
  std::string hex = RandomHex(32);
  hex[12] = '4';                  // version 4
  hex[16] = "89AB"[hex[16] % 4];  // RFC 4122 variant
  return hex.substr(0, 8) + '-' + hex.substr(8, 4) + '-' + hex.substr(12, 4) + '-' +
         hex.substr(16, 4) + '-' + hex.substr(20, 12);
}

}  // namespace korvelin::engine::plot
