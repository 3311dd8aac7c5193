// Code page 437: the character set of the text screen. A table to Unicode
// (with glyphs for the control codes), UTF-8 output of a cell character, and
// CP437("...") turning a UTF-8 literal into code page 437 bytes at compile
// time (a character the code page lacks does not compile).
#pragma once

#include <cstddef>
#include <cstdint>

namespace cp437 {

// Unicode of each code page 437 byte; 0x00 shows as a blank.
inline constexpr char32_t TO_UNICODE[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Unicode of a cell character.
constexpr char32_t to_unicode(uint8_t ch) { return TO_UNICODE[ch]; }

// The code page 437 byte showing code point u, or -1 when there is none.
// ASCII (control codes included) maps to itself; the control-code glyphs map
// to their bytes; beta and the Ohm and micro signs map to their look-alikes.
constexpr int from_unicode(char32_t u) {
  if (u < 0x80) return static_cast<int>(u);
  switch (u) {
    case 0x03B2: return 0xE1;  // beta shown as sharp s
    case 0x2126: return 0xEA;  // Ohm sign
    case 0x2205: return 0xED;  // empty set shown as phi
    case 0x2208: return 0xEE;  // element of shown as epsilon
    default: break;
  }
  for (int i = 1; i < 256; ++i) {
    if (i >= 0x20 && i < 0x7F) continue;
    if (TO_UNICODE[i] == u) return i;
  }
  return -1;
}

// Writes the UTF-8 form of a cell character to out (room for 4 bytes, not
// terminated) and returns its length.
constexpr size_t encode_utf8(uint8_t ch, char* out) {
  const char32_t u = TO_UNICODE[ch];
  if (u < 0x80) {
    out[0] = static_cast<char>(u);
    return 1;
  }
  if (u < 0x800) {
    out[0] = static_cast<char>(0xC0 | (u >> 6));
    out[1] = static_cast<char>(0x80 | (u & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | (u >> 12));
  out[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (u & 0x3F));
  return 3;
}

// The UTF-8 form of a cell character as a NUL-terminated string.
const char* utf8(uint8_t ch);

namespace detail {

// Reached only in constant evaluation when a literal holds a character the
// code page lacks; calling it there makes the program ill-formed.
void character_not_in_code_page_437();
void malformed_utf8_literal();

// Decodes one UTF-8 sequence at s[i], advancing i.
constexpr char32_t decode(const char* s, size_t n, size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
  if (len == 0 || i + len > n) malformed_utf8_literal();
  char32_t u = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (size_t k = 1; k < len; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) malformed_utf8_literal();
    u = (u << 6) | (c & 0x3F);
  }
  i += len;
  return u;
}

// A UTF-8 string literal as a template argument.
template <size_t N>
struct Utf8Literal {
  char text[N] = {};
  consteval Utf8Literal(const char (&s)[N]) {
    for (size_t i = 0; i < N; ++i) text[i] = s[i];
  }
  // Number of code points before the terminating NUL.
  consteval size_t length() const {
    size_t count = 0;
    for (size_t i = 0; i + 1 < N;) {
      decode(text, N - 1, i);
      ++count;
    }
    return count;
  }
};

// The converted bytes, NUL-terminated.
template <size_t M>
struct Bytes {
  char data[M] = {};
};

template <Utf8Literal L>
consteval Bytes<L.length() + 1> convert() {
  Bytes<L.length() + 1> out;
  size_t o = 0;
  for (size_t i = 0; i + 1 < sizeof(L.text);) {
    const int b = from_unicode(decode(L.text, sizeof(L.text) - 1, i));
    if (b < 0) character_not_in_code_page_437();
    out.data[o++] = static_cast<char>(b);
  }
  out.data[o] = '\0';
  return out;
}

template <Utf8Literal L>
inline constexpr auto converted = convert<L>();

}  // namespace detail
}  // namespace cp437

// CP437("╡Title╞"): the code page 437 bytes of a UTF-8 literal as a
// NUL-terminated const char array, converted at compile time.
#define CP437(literal) (::cp437::detail::converted<::cp437::detail::Utf8Literal(literal)>.data)
