/*
 * Formats a Guid as registry text from fixed-width hex groups.
 */
#include "automation/guid.h"

namespace korvelin::automation {
namespace {

// Highest digit first, keeping leading zeros: 0x2A with 4 digits uses shifts 12, 8, 4 and 0 and
// gives "002A".
void AppendHex(std::string& out, std::uint32_t value, int digits) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
    out.push_back(kDigits[(value >> shift) & 0xFu]);
  }
}

}  // namespace

std::string Guid::ToString() const {
  std::string out;
  // 32 hex digits, 4 dashes and 2 braces.
  out.reserve(38);
  out.push_back('{');
  AppendHex(out, data1, 8);
  out.push_back('-');
  AppendHex(out, data2, 4);
  out.push_back('-');
  AppendHex(out, data3, 4);
  out.push_back('-');
  for (std::size_t i = 0; i < data4.size(); ++i) {
    // Splits data4 into groups of 4 and 12 digits.
    if (i == 2) out.push_back('-');
    AppendHex(out, data4[i], 2);
  }
  out.push_back('}');
  return out;
}

}  // namespace korvelin::automation
