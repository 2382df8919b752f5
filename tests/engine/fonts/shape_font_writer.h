// Writes small compiled shape fonts (shapes 1.0, unifont and big font layouts) for tests: no
// shape font ships with Debian, so the tests make their own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace korvelin::engine::fonts::testing {

using Codes = std::vector<std::uint8_t>;
using Shapes = std::map<std::uint16_t, Codes>;  // number -> codes, each ending with 0

inline void PutU16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
inline void PutU32(std::string& out, unsigned v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}
inline std::string Record(const std::string& name, const Codes& codes) {
  std::string r = name;
  r += '\0';
  r.append(codes.begin(), codes.end());
  return r;
}
inline std::string Info(int above, int below) {
  return Record("test font",
                Codes{static_cast<std::uint8_t>(above), static_cast<std::uint8_t>(below), 0, 0});
}

// A shapes 1.0 font: shape 0 holds above and below, the others are characters.
inline std::string ShapesFont(const Shapes& shapes, int above, int below) {
  std::map<std::uint16_t, std::string> records;
  records[0] = Info(above, below);
  for (const auto& [number, codes] : shapes) records[number] = Record("", codes);
  std::string out = "Test-86 shapes 1.0\r\n\x1A";
  PutU16(out, records.begin()->first);
  PutU16(out, records.rbegin()->first);
  PutU16(out, static_cast<unsigned>(records.size()));
  for (const auto& [number, record] : records) {
    PutU16(out, number);
    PutU16(out, static_cast<unsigned>(record.size()));
  }
  for (const auto& [number, record] : records) out += record;
  out += "EOF";
  return out;
}

// A unifont: the font definition, then (number, length, record) for each character.
inline std::string Unifont(const Shapes& shapes, int above, int below) {
  std::string out = "Test-86 unifont 1.0\r\n\x1A";
  PutU32(out, static_cast<unsigned>(shapes.size() + 1));
  std::string info = Record("test unifont", Codes{static_cast<std::uint8_t>(above),
                                                  static_cast<std::uint8_t>(below), 0, 0, 0, 0});
  PutU16(out, static_cast<unsigned>(info.size()));
  out += info;
  for (const auto& [number, codes] : shapes) {
    const std::string record = Record("", codes);
    PutU16(out, number);
    PutU16(out, static_cast<unsigned>(record.size()));
    out += record;
  }
  return out;
}

// A big font: escape range 0x81..0xFE, an index of (number, length, offset), then records.
inline std::string BigFont(const Shapes& shapes, int above, int below) {
  std::map<std::uint16_t, std::string> records;
  records[0] = Info(above, below);
  for (const auto& [number, codes] : shapes) records[number] = Record("", codes);
  std::string head = "Test-86 bigfont 1.0\r\n\x1A";
  PutU16(head, static_cast<unsigned>(records.size()));
  PutU16(head, static_cast<unsigned>(records.size()));
  PutU16(head, 1);
  PutU16(head, 0x81);
  PutU16(head, 0xFE);
  std::size_t offset = head.size() + 8 * records.size();
  std::string index, body;
  for (const auto& [number, record] : records) {
    PutU16(index, number);
    PutU16(index, static_cast<unsigned>(record.size()));
    PutU32(index, static_cast<unsigned>(offset + body.size()));
    body += record;
  }
  return head + index + body;
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace korvelin::engine::fonts::testing
