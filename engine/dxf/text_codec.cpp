#include "engine/dxf/text_codec.h"

#include "core/utf8.h"

#include <iconv.h>

#include <algorithm>
#include <mutex>

#include <cerrno>
#include <cstdint>
#include <map>

#include "engine/dxf/dxf_error.h"

namespace korvelin::engine::dxf {
namespace {

constexpr std::uint32_t kReplacement = 0xFFFD;

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

void AppendUtf8(std::string& out, std::uint32_t cp) { utf8::Append(out, cp); }

std::uint32_t NextCodePoint(std::string_view s, std::size_t& pos) { return utf8::Next(s, pos); }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Four hex digits at `pos`, or -1.
long Hex4(std::string_view s, std::size_t pos) {
  if (pos + 4 > s.size()) return -1;
  long v = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    int d = HexDigit(s[pos + i]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

bool IsAscii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool IsPlainAscii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80 || c == '\\') return false;
  }
  return true;
}

// Converts with `cd` to UTF-8; a byte iconv cannot map becomes U+FFFD and is skipped.
std::string ConvertToUtf8(iconv_t cd, std::string_view in) {
  std::string out;
  out.reserve(in.size() * 2);
  char* src = const_cast<char*>(in.data());
  std::size_t srcLeft = in.size();
  char buf[1024];
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  while (srcLeft > 0) {
    char* dst = buf;
    std::size_t dstLeft = sizeof buf;
    std::size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buf, static_cast<std::size_t>(dst - buf));
    if (rc == static_cast<std::size_t>(-1)) {
      if (errno == E2BIG) continue;
      AppendUtf8(out, kReplacement);  // EILSEQ or EINVAL (incomplete at the end)
      ++src;
      --srcLeft;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  // Some code pages (1258) hold the last character back in case a combining mark follows; the
  // flush hands it over.
  char* dst = buf;
  std::size_t dstLeft = sizeof buf;
  iconv(cd, nullptr, nullptr, &dst, &dstLeft);
  out.append(buf, static_cast<std::size_t>(dst - buf));
  return out;
}

// A JOHAB text to UTF-8 with `cd`: each byte from 0x80 on is a character's first byte and takes
// the byte after it, which may lie below 0x80 (0x5C among them); the other bytes below 0x80 are
// ASCII, as they are written, since the code page's table reads 0x5C as the won sign and would
// turn the backslash of a format code between Korean characters into one.
std::string JohabToUtf8(iconv_t cd, std::string_view in) {
  std::string out;
  out.reserve(in.size() * 2);
  std::size_t i = 0;
  while (i < in.size()) {
    const std::size_t ascii = i;
    while (i < in.size() && static_cast<unsigned char>(in[i]) < 0x80) ++i;
    out.append(in.substr(ascii, i - ascii));
    const std::size_t pairs = i;
    while (i < in.size() && static_cast<unsigned char>(in[i]) >= 0x80)
      i = std::min(in.size(), i + 2);
    if (i > pairs) out += ConvertToUtf8(cd, in.substr(pairs, i - pairs));
  }
  return out;
}

// Converts one UTF-8 character with `cd`; false when the target charset lacks it.
bool ConvertOne(iconv_t cd, std::string_view utf8Char, std::string& out) {
  char* src = const_cast<char*>(utf8Char.data());
  std::size_t srcLeft = utf8Char.size();
  char buf[16];
  char* dst = buf;
  std::size_t dstLeft = sizeof buf;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  if (rc == static_cast<std::size_t>(-1) || srcLeft != 0) return false;
  // Flush any shift state.
  iconv(cd, nullptr, nullptr, &dst, &dstLeft);
  out.append(buf, static_cast<std::size_t>(dst - buf));
  return true;
}

class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (Valid()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t Get() const { return cd_; }

 private:
  iconv_t cd_;
};

void AppendEscape(std::string& out, std::uint32_t cp) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out += "\\U+";
  for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(cp >> shift) & 0xF];
}

const char* MbcsPage(char n) {
  switch (n) {
    case '1':
      return "CP932";
    case '2':
      return "CP950";
    case '3':
      return "CP949";
    case '4':
      return "JOHAB";
    case '5':
      return "GBK";
    default:
      return nullptr;
  }
}

}  // namespace

std::string CharsetOfCodePage(std::string_view codePage) {
  static const std::map<std::string, std::string, std::less<>> kPages = {
      {"ANSI_874", "CP874"},   {"ANSI_932", "CP932"},   {"ANSI_936", "GBK"},
      {"ANSI_949", "CP949"},   {"ANSI_950", "CP950"},   {"ANSI_1250", "CP1250"},
      {"ANSI_1251", "CP1251"}, {"ANSI_1252", "CP1252"}, {"ANSI_1253", "CP1253"},
      {"ANSI_1254", "CP1254"}, {"ANSI_1255", "CP1255"}, {"ANSI_1256", "CP1256"},
      {"ANSI_1257", "CP1257"}, {"ANSI_1258", "CP1258"}, {"ANSI_1361", "JOHAB"},
      {"DOS437", "CP437"},     {"DOS850", "CP850"},     {"DOS852", "CP852"},
      {"DOS855", "CP855"},     {"DOS857", "CP857"},     {"DOS860", "CP860"},
      {"DOS861", "CP861"},     {"DOS863", "CP863"},     {"DOS864", "CP864"},
      {"DOS865", "CP865"},     {"DOS869", "CP869"},     {"DOS866", "CP866"},
      {"DOS932", "CP932"},     {"BIG5", "BIG5"},        {"GB2312", "GB2312"},
      {"KSC5601", "CP949"},    {"JOHAB", "JOHAB"},      {"MACINTOSH", "MACINTOSH"},
      {"UTF8", "UTF-8"},       {"ANSI_UTF8", "UTF-8"},
  };
  std::string key = Upper(codePage);
  if (auto it = kPages.find(key); it != kPages.end()) return it->second;
  if (key.rfind("ISO8859-", 0) == 0 && key.size() > 8) return "ISO-8859-" + key.substr(8);
  return {};
}

std::string ResolveUnicodeEscapes(std::string_view s) {
  if (s.find('\\') == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c != '\\' || i + 1 >= s.size()) {
      out += c;
      ++i;
      continue;
    }
    char next = s[i + 1];
    if (next == '\\') {  // a literal backslash in MTEXT: keep both, never an escape start
      out += "\\\\";
      i += 2;
      continue;
    }
    if ((next == 'U' || next == 'u') && i + 2 < s.size() && s[i + 2] == '+') {
      long v = Hex4(s, i + 3);
      if (v >= 0) {
        std::size_t after = i + 7;
        std::uint32_t cp = static_cast<std::uint32_t>(v);
        if (v <= 0x10) {
          long low = Hex4(s, after);
          if (low >= 0) {
            cp = static_cast<std::uint32_t>((v << 16) | low);
            after += 4;
          }
        }
        if (cp >= 0xD800 && cp <= 0xDBFF && after + 7 <= s.size() && s[after] == '\\' &&
            (s[after + 1] == 'U' || s[after + 1] == 'u') && s[after + 2] == '+') {
          long low = Hex4(s, after + 3);
          if (low >= 0xDC00 && low <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<std::uint32_t>(low) - 0xDC00);
            after += 7;
          }
        }
        AppendUtf8(out, cp);
        i = after;
        continue;
      }
    }
    if ((next == 'M' || next == 'm') && i + 3 < s.size() && s[i + 2] == '+') {
      const char* page = MbcsPage(s[i + 3]);
      long v = Hex4(s, i + 4);
      if (page != nullptr && v >= 0) {
        Iconv cd("UTF-8", page);
        char bytes[2] = {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
        if (cd.Valid()) {
          std::string_view in =
              (v >> 8) == 0 ? std::string_view(bytes + 1, 1) : std::string_view(bytes, 2);
          out += ConvertToUtf8(cd.Get(), in);
        } else {
          AppendUtf8(out, kReplacement);
        }
        i += 8;
        continue;
      }
    }
    out += c;
    ++i;
  }
  return out;
}

struct TextCodec::State {
  // An iconv descriptor keeps conversion state, so one conversion at a time; the plain-ASCII and
  // UTF-8 paths need no lock.
  std::mutex iconvLock;
  bool unicode = false;
  std::string charset;
  std::unique_ptr<Iconv> toUtf8;
  std::unique_ptr<Iconv> fromUtf8;
};

TextCodec::TextCodec(std::string_view codePage, bool unicode) : state_(std::make_unique<State>()) {
  state_->unicode = unicode;
  if (unicode) {
    state_->charset = "UTF-8";
    return;
  }
  state_->charset = CharsetOfCodePage(codePage);
  if (state_->charset.empty()) {
    throw DxfError("unknown code page \"" + std::string(codePage) + "\"");
  }
  if (state_->charset == "UTF-8") return;
  state_->toUtf8 = std::make_unique<Iconv>("UTF-8", state_->charset.c_str());
  state_->fromUtf8 = std::make_unique<Iconv>(state_->charset.c_str(), "UTF-8");
  if (!state_->toUtf8->Valid() || !state_->fromUtf8->Valid()) {
    throw DxfError("code page \"" + std::string(codePage) + "\" is not available (" +
                   state_->charset + ")");
  }
}

TextCodec::~TextCodec() = default;
TextCodec::TextCodec(TextCodec&&) noexcept = default;
TextCodec& TextCodec::operator=(TextCodec&&) noexcept = default;

bool TextCodec::Unicode() const { return state_->unicode; }
const std::string& TextCodec::CharsetName() const { return state_->charset; }

std::string TextCodec::Decode(std::string_view raw) const {
  if (IsPlainAscii(raw)) return std::string(raw);
  // Bytes below 0x80 are ASCII in every code page of a drawing, as Encode writes them: iconv's
  // tables of some (JOHAB reads 0x5C as the won sign) would turn the backslash of a format code
  // or escape into another character.
  if (!state_->toUtf8 || IsAscii(raw)) return ResolveUnicodeEscapes(raw);
  std::string converted;
  {
    const std::lock_guard<std::mutex> hold(state_->iconvLock);
    if (state_->charset == "JOHAB") {
      converted = JohabToUtf8(state_->toUtf8->Get(), raw);
    } else {
      converted = ConvertToUtf8(state_->toUtf8->Get(), raw);
    }
  }
  return ResolveUnicodeEscapes(converted);
}

std::string TextCodec::Encode(std::string_view utf8) const {
  const bool ascii = IsAscii(utf8);
  if (ascii || state_->charset == "UTF-8") {
    if (ascii) return std::string(utf8);
    // Keep valid UTF-8 only.
    std::string out;
    for (std::size_t pos = 0; pos < utf8.size();) {
      std::uint32_t cp = NextCodePoint(utf8, pos);
      AppendUtf8(out, cp == kReplacement ? '?' : cp);
    }
    return out;
  }
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    std::size_t start = pos;
    std::uint32_t cp = NextCodePoint(utf8, pos);
    if (cp < 0x80) {
      out += static_cast<char>(cp);
      continue;
    }
    if (cp == kReplacement && (pos - start) != 3) {
      out += '?';
      continue;
    }
    bool converted = false;
    {
      const std::lock_guard<std::mutex> hold(state_->iconvLock);
      converted = ConvertOne(state_->fromUtf8->Get(), utf8.substr(start, pos - start), out);
    }
    if (converted) continue;
    if (cp >= 0x10000) {
      std::uint32_t v = cp - 0x10000;
      AppendEscape(out, 0xD800 + (v >> 10));
      AppendEscape(out, 0xDC00 + (v & 0x3FF));
    } else {
      AppendEscape(out, cp);
    }
  }
  return out;
}

}  // namespace korvelin::engine::dxf
