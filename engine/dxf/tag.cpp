/*
 * Turns numbers and handles into the canonical text a NewTag carries, using std::to_chars so that
 * the locale never changes a decimal point.
 */
#include "engine/dxf/tag.h"

#include <charconv>

namespace korvelin::engine::dxf {

NewTag NewTag::String(int code, std::string_view utf8) { return NewTag{code, std::string(utf8)}; }

NewTag NewTag::Real(int code, double value) {
  char buf[64];
  // The shortest form of a double needs at most 24 characters, so the buffer always suffices.
  auto result = std::to_chars(buf, buf + sizeof buf, value);
  return NewTag{code, std::string(buf, result.ptr)};
}

NewTag NewTag::Integer(int code, std::int64_t value) {
  char buf[32];
  auto result = std::to_chars(buf, buf + sizeof buf, value);
  return NewTag{code, std::string(buf, result.ptr)};
}

NewTag NewTag::Handle(int code, std::uint64_t value) { return NewTag{code, FormatHandle(value)}; }

std::string FormatHandle(std::uint64_t handle) {
  char buf[32];
  auto result = std::to_chars(buf, buf + sizeof buf, handle, 16);
  std::string text(buf, result.ptr);
  for (char& c : text) {
    // to_chars writes hex digits in lower case: 47 comes out as "2f" and becomes "2F".
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace korvelin::engine::dxf
