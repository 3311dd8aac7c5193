// How the terminal shows attributes and the cursor, and which cells it repaints.
#include <gtest/gtest.h>

#include <curses.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/terminal/display.h"

namespace {

using pc::terminal::CellStyle;
using pc::terminal::ColourDepth;
using pc::terminal::CursorLook;
using pc::terminal::Run;

// Flags are appended in a fixed order, so expected strings must keep it: bold, underline, reverse,
// invisible. A colour left at -1 prints as "fg-1".
std::string describe(const CellStyle& s) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "fg%d bg%d%s%s%s%s", s.fg, s.bg, s.bold ? " bold" : "",
                s.underline ? " underline" : "", s.reverse ? " reverse" : "",
                s.invisible ? " invisible" : "");
  return buf;
}

struct StyleCase {
  uint8_t attr;
  const char* expected;
};

// The attribute is cast to int for the failure text because a uint8_t would stream as a character.
// EXPECT lets the remaining rows run after a mismatch.
void expect_styles(const std::vector<StyleCase>& cases, bool mono, ColourDepth depth) {
  for (const StyleCase& c : cases)
    EXPECT_EQ(describe(pc::terminal::cell_style(c.attr, mono, depth)), c.expected)
        << std::hex << int(c.attr) << (mono ? " mono" : "");
}

// The low four bits are the foreground and the high four the background, but the PC numbers
// colours differently from curses. 0x4E has background 4, which is red and COLOR_RED (1), and
// foreground 14, which is yellow (COLOR_YELLOW, 3) plus 8 for brightness.
TEST(TerminalDisplay, AttributesInSixteenColours) {
  const struct {
    uint8_t attr;
    short fg, bg;
  } cases[] = {
      {0x07, COLOR_WHITE, COLOR_BLACK},
      {0x1F, COLOR_WHITE + 8, COLOR_BLUE},         // bright white on blue
      {0x4E, COLOR_YELLOW + 8, COLOR_RED},         // yellow on red
      {0x08, COLOR_BLACK + 8, COLOR_BLACK},        // the shadow: dark grey
      {0x30, COLOR_BLACK, COLOR_CYAN},
      {0x9F, COLOR_WHITE + 8, COLOR_BLUE + 8},     // bit 7: bright background, no blink
      {0xF0, COLOR_BLACK, COLOR_WHITE + 8},
      {0x62, COLOR_GREEN, COLOR_YELLOW},           // green on brown
      {0x5D, COLOR_MAGENTA + 8, COLOR_MAGENTA},
  };
  for (const auto& c : cases) {
    CellStyle s = pc::terminal::cell_style(c.attr, false, ColourDepth::SIXTEEN);
    // The flags of want stay at their defaults, so comparing the whole description also catches a
    // bold or reverse that should not be there.
    CellStyle want;
    want.fg = c.fg;
    want.bg = c.bg;
    EXPECT_EQ(describe(s), describe(want)) << std::hex << int(c.attr);
  }
}

// With eight colours the intensity bit moves from the colour number to bold: foreground 14 in 0x4E
// becomes fg3 with bold.
TEST(TerminalDisplay, AttributesInEightColoursShowBrightAsBold) {
  expect_styles({
      {0x07, "fg7 bg0"},
      {0x1F, "fg7 bg4 bold"},
      {0x08, "fg0 bg0 bold"},
      {0x9F, "fg7 bg4 bold"},  // the bright background is lost, never blinks
      {0x4E, "fg3 bg1 bold"},
  }, false, ColourDepth::EIGHT);
}

// Here the low bits select looks, not colours: 0x01 underlines, and bit 3 adds bold, so 0x09 gives
// both. 0x87 must look like 0x07.
TEST(TerminalDisplay, MonochromeAttributes) {
  const std::vector<StyleCase> cases = {
      {0x07, "fg-1 bg-1"},
      {0x0F, "fg-1 bg-1 bold"},
      {0x01, "fg-1 bg-1 underline"},
      {0x09, "fg-1 bg-1 bold underline"},
      {0x70, "fg-1 bg-1 reverse"},
      {0x78, "fg-1 bg-1 bold reverse"},
      {0x00, "fg-1 bg-1 invisible"},
      {0x87, "fg-1 bg-1"},
  };
  // The same table has to hold at both depths, so mono takes precedence over the colours a
  // terminal offers.
  for (ColourDepth depth : {ColourDepth::NONE, ColourDepth::SIXTEEN}) expect_styles(cases, true, depth);
}

TEST(TerminalDisplay, ColourAttributesOnATerminalWithoutColours) {
  expect_styles({
      {0x07, "fg-1 bg-1"},
      {0x1F, "fg-1 bg-1 bold"},    // white on blue: light on dark
      {0x70, "fg-1 bg-1 reverse"}, // black on grey
      {0x30, "fg-1 bg-1 reverse"},
      {0x08, "fg-1 bg-1 bold"},
  }, false, ColourDepth::NONE);
}

TEST(TerminalDisplay, CursorShapes) {
  const struct {
    uint16_t shape;
    CursorLook look;
  } cases[] = {
      {0x2000, CursorLook::HIDDEN},    {0x2607, CursorLook::HIDDEN},
      {0x0607, CursorLook::UNDERLINE}, {0x0B0C, CursorLook::UNDERLINE},
      {0x0107, CursorLook::BLOCK},     {0x010C, CursorLook::BLOCK},
      {0x0007, CursorLook::BLOCK},     {0x0701, CursorLook::HIDDEN},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pc::terminal::cursor_look(c.shape), c.look) << std::hex << c.shape;
}

// Both buffers must hold rows * columns * 2 bytes, since the function under test gets bare
// pointers. No change gives an empty string.
std::string runs_of(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int rows, int columns) {
  std::vector<Run> runs;
  pc::terminal::changed_runs(a.data(), b.data(), rows, columns, runs);
  std::string s;
  for (const Run& r : runs) s += "(" + std::to_string(r.row) + "," + std::to_string(r.column) + "+" +
                                 std::to_string(r.length) + ")";
  return s;
}

TEST(TerminalDisplay, RepaintsOnlyChangedRuns) {
  const int rows = 3, columns = 20;
  std::vector<uint8_t> before(rows * columns * 2, 0x20);
  // A cell is two bytes, character first and attribute second: row 1, column 5 starts at (20 + 5)
  // * 2 = 50.
  auto cell = [&](std::vector<uint8_t>& v, int r, int c) -> uint8_t* { return &v[(r * columns + c) * 2]; };

  std::vector<uint8_t> now = before;
  EXPECT_EQ(runs_of(before, now, rows, columns), "");

  cell(now, 0, 0)[0] = 'A';           // a character
  cell(now, 1, 5)[1] = 0x1F;          // only an attribute
  cell(now, 1, 6)[1] = 0x1F;
  cell(now, 2, 19)[0] = 'Z';          // the last cell
  EXPECT_EQ(runs_of(before, now, rows, columns), "(0,0+1)(1,5+2)(2,19+1)");

  // Changes a couple of cells apart make one run; far apart make two.
  now = before;
  cell(now, 0, 2)[0] = 'x';
  cell(now, 0, 5)[0] = 'x';
  cell(now, 0, 12)[0] = 'x';
  // Columns 2 and 5 are joined across the two unchanged cells between them, giving length 4. The
  // six unchanged cells before column 12 are enough to split.
  EXPECT_EQ(runs_of(before, now, rows, columns), "(0,2+4)(0,12+1)");
}

}  // namespace
