// A globally unique identifier (class, interface or type-library id) and its registry text form
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
//
// A value type with no behaviour beyond parsing, formatting and comparing. Thread-compatible.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvelin::automation {

struct Guid {
  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0;
  std::uint16_t data3 = 0;
  std::array<std::uint8_t, 8> data4{};

  // The identifier a text in registry form stands for (braces required, hex digits of either
  // case), or nullopt for any other text.
  static constexpr std::optional<Guid> FromString(std::string_view text);
  // The same at compile time: a malformed literal does not compile.
  static consteval Guid Parse(std::string_view text);

  // The registry form with upper-case hex digits.
  std::string ToString() const;

  friend constexpr bool operator==(const Guid&, const Guid&) = default;
};

namespace guid_detail {

constexpr int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads `digits` hex digits at `pos`; nullopt when any is not a hex digit.
constexpr std::optional<std::uint32_t> ReadHex(std::string_view text, std::size_t pos,
                                               std::size_t digits) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const int digit = HexValue(text[pos + i]);
    if (digit < 0) return std::nullopt;
    value = value * 16u + static_cast<std::uint32_t>(digit);
  }
  return value;
}

// A failure inside a constant evaluation makes the literal a compile error.
inline void MalformedGuidLiteral() {}

}  // namespace guid_detail

constexpr std::optional<Guid> Guid::FromString(std::string_view text) {
  // {8-4-4-4-12}: 38 characters.
  if (text.size() != 38 || text.front() != '{' || text.back() != '}' || text[9] != '-' ||
      text[14] != '-' || text[19] != '-' || text[24] != '-') {
    return std::nullopt;
  }
  const auto d1 = guid_detail::ReadHex(text, 1, 8);
  const auto d2 = guid_detail::ReadHex(text, 10, 4);
  const auto d3 = guid_detail::ReadHex(text, 15, 4);
  if (!d1 || !d2 || !d3) return std::nullopt;
  Guid guid;
  guid.data1 = *d1;
  guid.data2 = static_cast<std::uint16_t>(*d2);
  guid.data3 = static_cast<std::uint16_t>(*d3);
  constexpr std::size_t kBytePositions[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (std::size_t i = 0; i < 8; ++i) {
    const auto byte = guid_detail::ReadHex(text, kBytePositions[i], 2);
    if (!byte) return std::nullopt;
    guid.data4[i] = static_cast<std::uint8_t>(*byte);
  }
  return guid;
}

consteval Guid Guid::Parse(std::string_view text) {
  const auto guid = FromString(text);
  if (!guid) guid_detail::MalformedGuidLiteral();
  return *guid;
}

}  // namespace korvelin::automation
