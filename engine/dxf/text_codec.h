// Text encodings of DXF strings.
//
// Files before AC1021 store strings in the code page named by $DWGCODEPAGE; AC1021 and later use
// UTF-8. Either may contain \U+XXXX escapes (any case; surrogate pairs; an 8-digit form when the
// first four digits are 0000-0010) and \M+nXXXX double-byte escapes (n: 1 = 932, 2 = 950,
// 3 = 949, 4 = 1361, 5 = 936). Decode turns a raw value into UTF-8 with the escapes resolved;
// Encode turns UTF-8 into the file's encoding, writing \U+XXXX (surrogate pairs above U+FFFF) for
// characters the code page lacks. Conversion uses glibc iconv.
// A TextCodec keeps open iconv descriptors and is not safe to share between threads.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace korvelin::engine::dxf {

class TextCodec {
 public:
  // `codePage` is the $DWGCODEPAGE value ("ANSI_1252"); ignored when `unicode` (AC1021+).
  // Throws DxfError for a code page the engine does not know.
  TextCodec(std::string_view codePage, bool unicode);
  ~TextCodec();
  TextCodec(TextCodec&&) noexcept;
  TextCodec& operator=(TextCodec&&) noexcept;

  // UTF-8 with escapes resolved. Bytes the code page cannot map become U+FFFD; never throws.
  std::string Decode(std::string_view raw) const;
  // The file's bytes for `utf8`. Never throws; invalid UTF-8 input bytes become '?'.
  std::string Encode(std::string_view utf8) const;

  bool Unicode() const;
  // The iconv name of the code page ("CP1252"), "UTF-8" for unicode files.
  const std::string& CharsetName() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The iconv charset for a $DWGCODEPAGE value, or empty when unknown. Case-insensitive.
std::string CharsetOfCodePage(std::string_view codePage);

// Resolves \U+XXXX and \M+nXXXX escapes in UTF-8 text (an already decoded string).
std::string ResolveUnicodeEscapes(std::string_view utf8);

}  // namespace korvelin::engine::dxf
