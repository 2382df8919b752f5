// The code-page conversions of the engine's text codec in the Windows build, which has no iconv:
// the same calls over the system's own conversions (MultiByteToWideChar and WideCharToMultiByte),
// one character at a time so that a byte sequence the code page cannot map fails as EILSEQ and
// a full output buffer as E2BIG, as iconv reports them. Code pages are named as the codec names
// them ("CP1252", "GBK", "BIG5", "UTF-8", ...). No conversion here keeps a shift state.
#pragma once

#include <windows.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>

struct korvelin_iconv {
  unsigned from;  // code page of the input
  unsigned to;    // code page of the output
};
using iconv_t = korvelin_iconv*;

namespace korvelin_codepage {

inline unsigned Number(const char* name) {
  const std::string_view n(name);
  if (n == "UTF-8") return CP_UTF8;
  if (n == "GBK" || n == "GB2312") return 936;
  if (n == "BIG5") return 950;
  if (n == "JOHAB") return 1361;
  if (n == "MACINTOSH") return 10000;
  if (n.substr(0, 2) == "CP") {
    char* end = nullptr;
    const unsigned long page = std::strtoul(name + 2, &end, 10);
    if (end != name + 2 && *end == '\0' && page > 0 && page < 65536) return unsigned(page);
  }
  return 0;
}

// Bytes of the character that starts at `in` in code page `page` (0 when it cannot start one).
inline std::size_t CharBytes(unsigned page, const unsigned char* in, std::size_t left) {
  if (page == CP_UTF8) {
    const std::size_t n = in[0] < 0x80         ? 1
                          : (in[0] >> 5) == 6  ? 2
                          : (in[0] >> 4) == 14 ? 3
                          : (in[0] >> 3) == 30 ? 4
                                               : 0;
    return n <= left ? n : 0;
  }
  if (::IsDBCSLeadByteEx(page, in[0])) return left >= 2 ? 2 : 0;
  return 1;
}

}  // namespace korvelin_codepage

inline iconv_t iconv_open(const char* to, const char* from) {
  const unsigned toPage = korvelin_codepage::Number(to);
  const unsigned fromPage = korvelin_codepage::Number(from);
  CPINFO info;
  if (toPage == 0 || fromPage == 0 || (toPage != CP_UTF8 && !::GetCPInfo(toPage, &info)) ||
      (fromPage != CP_UTF8 && !::GetCPInfo(fromPage, &info))) {
    errno = EINVAL;
    return reinterpret_cast<iconv_t>(-1);
  }
  return new korvelin_iconv{fromPage, toPage};
}

inline int iconv_close(iconv_t cd) {
  delete cd;
  return 0;
}

inline std::size_t iconv(iconv_t cd, char** in, std::size_t* inLeft, char** out,
                         std::size_t* outLeft) {
  if (in == nullptr || *in == nullptr) return 0;  // reset or flush: no state is kept
  while (*inLeft > 0) {
    const auto* src = reinterpret_cast<const unsigned char*>(*in);
    const std::size_t n = korvelin_codepage::CharBytes(cd->from, src, *inLeft);
    if (n == 0) {
      errno = EILSEQ;
      return static_cast<std::size_t>(-1);
    }
    wchar_t wide[4];
    const int wideCount =
        ::MultiByteToWideChar(cd->from, MB_ERR_INVALID_CHARS, *in, static_cast<int>(n), wide, 4);
    if (wideCount <= 0) {
      errno = EILSEQ;
      return static_cast<std::size_t>(-1);
    }
    char bytes[16];
    BOOL defaulted = FALSE;
    const bool utf8 = cd->to == CP_UTF8;
    const int byteCount =
        ::WideCharToMultiByte(cd->to, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, wide, wideCount, bytes,
                              sizeof bytes, nullptr, utf8 ? nullptr : &defaulted);
    if (byteCount <= 0 || defaulted) {
      errno = EILSEQ;
      return static_cast<std::size_t>(-1);
    }
    if (static_cast<std::size_t>(byteCount) > *outLeft) {
      errno = E2BIG;
      return static_cast<std::size_t>(-1);
    }
    std::memcpy(*out, bytes, static_cast<std::size_t>(byteCount));
    *out += byteCount;
    *outLeft -= static_cast<std::size_t>(byteCount);
    *in += n;
    *inLeft -= n;
  }
  return 0;
}
