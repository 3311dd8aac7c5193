// The code page of the text screen: glyphs for every byte and literals
// converted at compile time.
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace {

static_assert(sizeof(CP437("╡MAIN OPTIONS╞")) == 15);
static_assert(CP437("╡")[0] == '\xB5' && CP437("≡ OK ≡")[0] == '\xF0');
static_assert(CP437("(√) ½ ♪")[1] == '\xFB' && CP437("(√) ½ ♪")[4] == '\xAB' && CP437("(√) ½ ♪")[6] == '\x0D');

TEST(Cp437, EveryByteHasAGlyphThatLeadsBackToIt) {
  for (int b = 1; b < 256; ++b) {
    const std::string glyph = cp437::utf8(uint8_t(b));
    ASSERT_FALSE(glyph.empty()) << b;
    if (b < 0x20 || b == 0x7F) {
      EXPECT_GE(glyph.size(), 2u) << b;  // never a raw control byte
    }
    EXPECT_EQ(cp437::from_unicode(cp437::to_unicode(uint8_t(b))), b) << b;
  }
  EXPECT_EQ(std::string(cp437::utf8(0)), " ");
}

TEST(Cp437, GlyphsOfTheControlCodesAndFrames) {
  const struct {
    uint8_t byte;
    const char* glyph;
  } cases[] = {
      {0x01, "☺"}, {0x0D, "♪"}, {0x10, "►"}, {0x1F, "▼"}, {0x7F, "⌂"}, {0xB0, "░"},
      {0xC9, "╔"}, {0xDB, "█"}, {0xE1, "ß"}, {0xF0, "≡"}, {0xFB, "√"}, {0xFF, "\u00A0"},
  };
  for (const auto& c : cases) EXPECT_EQ(std::string(cp437::utf8(c.byte)), c.glyph) << int(c.byte);
}

}  // namespace
