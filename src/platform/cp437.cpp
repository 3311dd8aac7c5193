/*
 * Encodes all 256 cell characters at compile time, so a lookup only indexes a table.
 */
#include "platform/cp437.h"

namespace cp437 {
namespace {

struct Utf8Table {
  // Encodings take at most three bytes, so a terminating NUL always remains.
  char text[256][4] = {};
  constexpr Utf8Table() {
    for (int i = 0; i < 256; ++i) {
      char buf[4] = {};
      const size_t n = encode_utf8(static_cast<uint8_t>(i), buf);
      for (size_t k = 0; k < n; ++k) text[i][k] = buf[k];
    }
  }
};

constexpr Utf8Table UTF8_TABLE;

}  // namespace

const char* utf8(uint8_t ch) { return UTF8_TABLE.text[ch]; }

}  // namespace cp437
