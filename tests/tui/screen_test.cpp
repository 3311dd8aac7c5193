// Video detection, direct output, frames, shadows and the cursor, read back
// from the headless machine's screen.
#include "tui/screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "support/shot.h"
#include "platform/pc.h"

namespace {

using pc::headless::Session;
using pc::headless::Options;

Options mono_options() {
  Options o;
  o.mono = true;
  return o;
}


// The colour card's text memory is at segment 0xB800, the mono card's at 0xB000. The state is
// reset before each session so that one adapter's result cannot stand in for the other's.
TEST(VideoDetect, ColourAndMonoAdapters) {
  struct Case {
    bool mono;
    uint16_t segment;
  };
  for (const Case c : {Case{false, 0xB800}, Case{true, 0xB000}}) {
    SCOPED_TRACE(c.mono ? "mono" : "colour");
    screen_state_reset();
    Options o;
    o.mono = c.mono;
    Session m(o);
    const VideoState* v = video_detect();
    EXPECT_EQ(v->segment, c.segment);
    EXPECT_EQ(v->rows, 25);
    EXPECT_EQ(v->columns, 80);
    EXPECT_EQ(v->page, 0);
    EXPECT_EQ(video_segment(), c.segment);
  }
}

TEST(VideoDetect, OutputDetectsOnFirstUse) {
  Session m;
  // A zero segment means that nothing has been detected yet. The test never calls video_detect, so
  // the write below has to find the segment itself.
  EXPECT_EQ(video_state()->segment, 0);
  screen_write_text(0x07, 0, 0, "x");
  EXPECT_EQ(video_state()->segment, 0xB800);
}

TEST(TextMode, SetsModeAndCursorByAdapter) {
  {
    Session m;
    set_text_mode();
    EXPECT_TRUE(m.screen_taken());
    EXPECT_EQ(shot(m).cursor_shape, 0x0607);
  }
  screen_state_reset();
  {
    Session m(mono_options());
    set_text_mode();
    EXPECT_TRUE(m.screen_taken());
    EXPECT_EQ(shot(m).cursor_shape, 0x0B0C);
  }
}

TEST(CursorShapes, ColourAndMono) {
  struct Case {
    bool mono;
    void (*set)();
    uint16_t shape;
  };
  const Case cases[] = {
      {false, cursor_underline, 0x0607}, {false, cursor_block, 0x0107}, {false, cursor_hide, 0x2000},
      {true, cursor_underline, 0x0B0C},  {true, cursor_block, 0x010C},  {true, cursor_hide, 0x2000},
  };
  for (const Case& c : cases) {
    screen_state_reset();
    Options o;
    o.mono = c.mono;
    Session m(o);
    set_text_mode();
    c.set();
    EXPECT_EQ(shot(m).cursor_shape, c.shape) << (c.mono ? "mono " : "colour ") << std::hex << c.shape;
    EXPECT_EQ(cursor_get_shape(), c.shape);
  }
}

TEST(CursorStack, TenEntriesThenRefusal) {
  Session m;
  set_text_mode();
  // Each entry gets its own row, column and shape, so a wrong order or a swapped row and column
  // shows. The literals after the loop assume a depth of ten and have to change with
  // CURSOR_STACK_DEPTH.
  for (int i = 0; i < CURSOR_STACK_DEPTH; ++i) {
    cursor_move(static_cast<int16_t>(i), static_cast<int16_t>(2 * i));
    cursor_set_shape(static_cast<uint16_t>(0x0100 + i));
    EXPECT_EQ(cursor_push(), 0) << i;
  }
  cursor_move(20, 70);
  cursor_set_shape(0x0607);
  EXPECT_EQ(cursor_push(), -1);  // the eleventh
  // The stack still holds the first ten: the top is the tenth.
  EXPECT_EQ(cursor_pop(), 0);
  EXPECT_EQ(shot(m).cursor_row, 9);
  EXPECT_EQ(shot(m).cursor_column, 18);
  EXPECT_EQ(shot(m).cursor_shape, 0x0109);
  for (int i = 8; i >= 0; --i) {
    EXPECT_EQ(cursor_pop(), 0);
    EXPECT_EQ(cursor_row(), i);
    EXPECT_EQ(cursor_column(), 2 * i);
    EXPECT_EQ(cursor_get_shape(), 0x0100 + i);
  }
  // Moves off the (0, 0) that the last pop restored; otherwise a pop on the empty stack that
  // zeroed the cursor would go unnoticed.
  cursor_move(3, 4);
  EXPECT_EQ(cursor_pop(), -1);  // empty: nothing changes
  EXPECT_EQ(shot(m).cursor_row, 3);
  EXPECT_EQ(shot(m).cursor_column, 4);
}

TEST(WriteText, NewlineContinuesAtStartingColumn) {
  Session m;
  set_text_mode();
  // Each newline goes down a row and back to column 10, not column 0. The doubled newline skips
  // row 6 and puts the e on row 7.
  screen_write_text(0x1E, 4, 10, "ab\ncd\n\ne");
  EXPECT_EQ(shot(m).text(4, 10, 2), "ab");
  EXPECT_EQ(shot(m).text(5, 10, 2), "cd");
  EXPECT_EQ(shot(m).text(6, 10, 1), " ");
  EXPECT_EQ(shot(m).text(7, 10, 1), "e");
  EXPECT_EQ(shot(m).attr(5, 11), 0x1E);
  EXPECT_EQ(shot(m).ch(4, 12), ' ');  // nothing else written
  EXPECT_EQ(shot(m).attr(4, 12), 0x07);
}

TEST(WriteText, NotStoppedAtTheRightEdge) {
  Session m;
  set_text_mode();
  // Cells are written in memory order: row 3, column 78 is cell 318, so the third character lands
  // on cell 320, which is row 4, column 0.
  screen_write_text(0x07, 3, 78, "wxyz");
  EXPECT_EQ(shot(m).text(3, 78, 2), "wx");
  EXPECT_EQ(shot(m).text(4, 0, 2), "yz");
}

TEST(WriteField, PadsAndCuts) {
  struct Case {
    const char* text;
    int16_t width;
    const char* shown;  // width cells
  };
  const Case cases[] = {{"abc", 6, "abc   "}, {"abcdefgh", 4, "abcd"}, {"", 3, "   "}, {"xy", 2, "xy"}};
  Session m;
  set_text_mode();
  for (const Case& c : cases) {
    // Marks the whole row so that an overrun shows: abc in width 6 covers columns 5 to 10 and has
    // to leave the # in column 11.
    screen_fill(0x07, 10, 0, 80, '#');
    screen_write_field(0x4F, 10, 5, c.width, c.text);
    EXPECT_EQ(shot(m).text(10, 5, c.width), c.shown) << c.text;
    EXPECT_EQ(shot(m).ch(10, 5 + c.width), '#') << c.text;
    EXPECT_EQ(shot(m).attr(10, 5 + c.width - 1), 0x4F);
    // This variant takes a byte offset with two bytes a cell, here 885 * 2 = 1770. Row 11 is not
    // refilled between cases, so the empty text has to blank what the case before it left there.
    screen_write_field_at(0x07, (11 * 80 + 5) * 2, c.width, c.text);
    EXPECT_EQ(shot(m).text(11, 5, c.width), c.shown) << c.text;
  }
}

TEST(Fill, CountsAndRuns) {
  Session m;
  set_text_mode();
  const auto before = shot(m).cells;
  screen_fill(0x70, 5, 5, 0, 'X');
  screen_fill_run(0x70, 5, 5, 0, 1, 'X');
  screen_fill_run(0x70, 5, 5, -3, 1, 'X');
  EXPECT_EQ(shot(m).cells, before);  // count 0 (or less) writes nothing

  screen_fill(0x70, 5, 5, 3, 'X');
  EXPECT_EQ(shot(m).text(5, 4, 5), " XXX ");
  // The fifth argument picks the direction: 1 runs down the column, here rows 10 to 13, and 0 runs
  // along the row.
  screen_fill_run(0x1F, 10, 40, 4, 1, 0xB1);
  for (int row = 10; row < 14; ++row) {
    EXPECT_EQ(shot(m).ch(row, 40), 0xB1);
    EXPECT_EQ(shot(m).attr(row, 40), 0x1F);
    EXPECT_EQ(shot(m).ch(row, 41), ' ');
  }
  EXPECT_EQ(shot(m).ch(14, 40), ' ');
  screen_fill_run(0x1F, 20, 0, 2, 0, 'h');
  EXPECT_EQ(shot(m).text(20, 0, 3), "hh ");
}

TEST(ClearArea, FillsTheRectangleOnly) {
  Session m;
  set_text_mode();
  screen_clear_area(0x07, 0, 0, 24, 79);
  for (int row = 0; row < 25; ++row) screen_fill(0x07, static_cast<int16_t>(row), 0, 80, '.');
  screen_clear_area(0x5A, 3, 4, 5, 8);
  // The loops go one cell past the rectangle on each side, which shows that its bounds are
  // inclusive and its neighbours keep their dots.
  for (int row = 2; row <= 6; ++row)
    for (int column = 3; column <= 9; ++column) {
      const bool inside = row >= 3 && row <= 5 && column >= 4 && column <= 8;
      EXPECT_EQ(shot(m).ch(row, column), inside ? ' ' : '.') << row << "," << column;
      EXPECT_EQ(shot(m).attr(row, column), inside ? 0x5A : 0x07) << row << "," << column;
    }
}

TEST(CentreColumn, TruncatesTowardsZero) {
  Session m;
  struct Case {
    int length;
    int16_t column;
  };
  // The column is (80 - length) / 2 in integer division. Length 81 gives -1 / 2 = 0, where
  // rounding down would give -1. Length 84 gives -2, so a text that is too wide can get a negative
  // column.
  for (const Case c : {Case{80, 0}, Case{79, 0}, Case{10, 35}, Case{0, 40}, Case{81, 0}, Case{84, -2}}) {
    const std::string text(static_cast<size_t>(c.length), 'a');
    EXPECT_EQ(text_centre_column(text.c_str()), c.column) << c.length;
  }
}

// The cells a frame of a style writes on (6, 19)-(12, 60).
TEST(Frame, DoubleLineCells) {
  Session m;
  set_text_mode();
  frame_draw(0x1F, 0, 6, 19, 12, 60);
  EXPECT_EQ(shot(m).ch(6, 19), 0xC9);
  EXPECT_EQ(shot(m).ch(6, 60), 0xBB);
  EXPECT_EQ(shot(m).ch(12, 19), 0xC8);
  EXPECT_EQ(shot(m).ch(12, 60), 0xBC);
  for (int row = 7; row <= 11; ++row) {
    EXPECT_EQ(shot(m).ch(row, 19), 0xBA) << row;
    EXPECT_EQ(shot(m).ch(row, 60), 0xBA) << row;
    EXPECT_EQ(shot(m).ch(row, 20), ' ') << row;  // the inside is untouched
    EXPECT_EQ(shot(m).attr(row, 20), 0x07) << row;
  }
  for (int column = 20; column <= 59; ++column) {
    EXPECT_EQ(shot(m).ch(6, column), 0xCD) << column;
    EXPECT_EQ(shot(m).ch(12, column), 0xCD) << column;
    EXPECT_EQ(shot(m).attr(12, column), 0x1F) << column;
  }
  EXPECT_EQ(shot(m).ch(6, 18), ' ');
  EXPECT_EQ(shot(m).ch(6, 61), ' ');
  EXPECT_EQ(shot(m).ch(13, 19), ' ');
}

TEST(Frame, EveryStyleByCorner) {
  // TL, TR, BR, BL, top, bottom, right, left.
  const uint8_t styles[13][8] = {
      {0xC9, 0xBB, 0xBC, 0xC8, 0xCD, 0xCD, 0xBA, 0xBA}, {0xDA, 0xBF, 0xD9, 0xC0, 0xC4, 0xC4, 0xB3, 0xB3},
      {0xD6, 0xB7, 0xBD, 0xD3, 0xC4, 0xC4, 0xBA, 0xBA}, {0xD5, 0xB8, 0xBE, 0xD4, 0xCD, 0xCD, 0xB3, 0xB3},
      {0xD5, 0xB8, 0xD9, 0xC0, 0xCD, 0xC4, 0xB3, 0xB3}, {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20},
      {0xDB, 0xDB, 0xDB, 0xDB, 0xDF, 0xDC, 0xDB, 0xDB}, {0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0},
      {0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1}, {0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2},
      {0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB}, {0x2A, 0x2A, 0x2A, 0x2A, 0x2A, 0x2A, 0x2A, 0x2A},
      {0x2B, 0x2B, 0x2B, 0x2B, 0x2D, 0x2D, 0x7C, 0x7C},
  };
  Session m;
  set_text_mode();
  for (int16_t style = 0; style < 13; ++style) {
    SCOPED_TRACE(style);
    // Cleared for each style because styles share characters: 3 and 4 have the same top corners,
    // so an undrawn one would pass on what the last style left.
    screen_clear_area(0x07, 0, 0, 24, 79);
    frame_draw(0x07, style, 2, 2, 4, 6);
    const uint8_t* s = styles[style];
    EXPECT_EQ(shot(m).ch(2, 2), s[0]);
    EXPECT_EQ(shot(m).ch(2, 6), s[1]);
    EXPECT_EQ(shot(m).ch(4, 6), s[2]);
    EXPECT_EQ(shot(m).ch(4, 2), s[3]);
    EXPECT_EQ(shot(m).ch(2, 4), s[4]);
    EXPECT_EQ(shot(m).ch(4, 4), s[5]);
    EXPECT_EQ(shot(m).ch(3, 6), s[6]);
    EXPECT_EQ(shot(m).ch(3, 2), s[7]);
  }
}

TEST(Frame, NarrowFrameHasCornersAndSidesOnly) {
  Session m;
  set_text_mode();
  // Columns 10 and 11 touch, so the horizontal run between the corners has 11 - 10 - 1 = 0 cells.
  // A miscount would spill into a neighbouring column.
  frame_draw(0x07, 1, 3, 10, 6, 11);
  EXPECT_EQ(shot(m).ch(3, 10), 0xDA);
  EXPECT_EQ(shot(m).ch(3, 11), 0xBF);
  EXPECT_EQ(shot(m).ch(6, 10), 0xC0);
  EXPECT_EQ(shot(m).ch(6, 11), 0xD9);
  EXPECT_EQ(shot(m).ch(4, 10), 0xB3);
  EXPECT_EQ(shot(m).ch(5, 11), 0xB3);
  EXPECT_EQ(shot(m).ch(3, 12), ' ');
  EXPECT_EQ(shot(m).ch(3, 9), ' ');
}

TEST(Frame, UnknownStyleDrawsNothing) {
  Session m;
  set_text_mode();
  const auto before = shot(m).cells;
  frame_draw(0x07, 13, 2, 2, 5, 9);
  frame_draw(0x07, -1, 2, 2, 5, 9);
  EXPECT_EQ(shot(m).cells, before);
}

TEST(Shadow, StripsTakeTheShadowAttribute) {
  Session m;
  set_text_mode();
  // The order of the two fills matters: column 61 is painted last, so the cell where it crosses
  // row 13 holds an r, as the row loop below expects.
  screen_fill(0x1F, 13, 0, 80, 'b');
  for (int row = 0; row < 25; ++row) screen_fill(0x1F, static_cast<int16_t>(row), 61, 1, 'r');
  set_shadow_attr(0x08);
  // The right strip is one column outside the box and starts one row down: column 61, rows 7 to
  // 13. The bottom strip is row 13 and starts two columns in, at 21. A first argument of 0 keeps
  // the characters.
  shadow_draw(0, 6, 19, 12, 60);
  for (int row = 0; row < 25; ++row) {
    const bool shadow = row >= 7 && row <= 13;
    EXPECT_EQ(shot(m).attr(row, 61), shadow ? 0x08 : 0x1F) << row;
    EXPECT_EQ(shot(m).ch(row, 61), 'r') << row;  // characters stay
  }
  for (int column = 0; column < 80; ++column) {
    const bool shadow = column >= 21 && column <= 61;
    EXPECT_EQ(shot(m).attr(13, column), shadow ? 0x08 : 0x1F) << column;
  }
  EXPECT_EQ(shot(m).attr(13, 19), 0x1F);
  EXPECT_EQ(shot(m).attr(13, 20), 0x1F);
  EXPECT_EQ(shot(m).attr(6, 61), 0x1F);
}

TEST(Shadow, AttributeZeroInvertsColours) {
  struct Case {
    uint8_t before, after;
  };
  // The expected values equal the complement masked with 0x77, which drops the blink and intensity
  // bits: 0x1F becomes 0xE0 and then 0x60. The test sets no shadow attribute and counts on it
  // being zero at the start.
  for (const Case c : {Case{0x1F, 0x60}, Case{0x70, 0x07}, Case{0x07, 0x70}, Case{0xFF, 0x00}, Case{0x8E, 0x71}}) {
    Session m;
    set_text_mode();
    screen_fill(c.before, 8, 0, 80, 'z');
    shadow_draw(0, 2, 10, 7, 20);  // bottom strip on row 8, columns 12-20
    EXPECT_EQ(shot(m).attr(8, 15), c.after) << std::hex << int(c.before);
    EXPECT_EQ(shot(m).ch(8, 15), 'z');
    EXPECT_EQ(shot(m).attr(8, 11), c.before);
  }
}

TEST(Shadow, NonZeroAttributeWritesSpaces) {
  Session m;
  set_text_mode();
  screen_fill(0x07, 8, 0, 80, 'z');
  set_shadow_attr(0x08);
  // A non-zero first argument takes the place of the 0x08 set above and blanks the characters as
  // well.
  shadow_draw(0x40, 2, 10, 7, 20);
  EXPECT_EQ(shot(m).ch(8, 15), ' ');
  EXPECT_EQ(shot(m).attr(8, 15), 0x40);
  EXPECT_EQ(shot(m).ch(5, 21), ' ');
  EXPECT_EQ(shot(m).attr(5, 21), 0x40);
  EXPECT_EQ(shot(m).ch(8, 11), 'z');
}

// Whatever the arguments, nothing outside the displayed 80 x 25 page changes.
TEST(Bounds, WritesNeverLeaveTheScreen) {
  Session m;
  set_text_mode();
  uint8_t* memory = pc::video_memory(video_segment());
  // The page takes 80 * 25 * 2 = 4000 bytes. The rest of video memory gets a known pattern, and a
  // copy of it is compared after all the writes.
  std::memset(memory + 4000, 0xA5, pc::VIDEO_BYTES - 4000);
  const std::vector<uint8_t> outside(memory + 4000, memory + pc::VIDEO_BYTES);
  const std::string wide(300, 'W');

  screen_write_text(0x07, 24, 70, wide.c_str());
  screen_write_text(0x07, -1, 0, "abc");
  screen_write_text(0x07, 0, -3, "abcdef");
  screen_write_text(0x07, 30, 10, "far below");
  screen_write_text(0x07, 20, 0, "1\n2\n3\n4\n5\n6\n7\n8\n9");
  screen_clear_area(0x70, -5, -5, 40, 100);
  screen_fill(0x70, 24, 70, 200, 'f');
  screen_fill_run(0x70, 20, 5, 30, 1, 'v');
  screen_fill_run(0x70, -4, 5, 6, 1, 'v');
  screen_write_field(0x70, 24, 75, 40, "field");
  // Byte 3990 is cell 1995, so five of the 50 cells fit. The next call starts four cells before
  // the page.
  screen_write_field_at(0x70, 3990, 50, "offset");
  screen_write_field_at(0x70, -8, 6, "negative");
  frame_draw(0x70, 0, -1, -1, 25, 80);
  frame_draw(0x70, 0, 20, 70, 200, 300);
  // Both shadows have their strips off the screen, at row 25 and column 80, then at row 31 and
  // column 91. The frame drawn before them therefore survives for the checks below.
  shadow_draw(0, 20, 70, 24, 79);
  shadow_draw(0x40, -3, -3, 30, 90);
  EXPECT_EQ(std::vector<uint8_t>(memory + 4000, memory + pc::VIDEO_BYTES), outside);
  // What lies on the screen was written.
  EXPECT_EQ(shot(m).ch(20, 70), 0xC9);
  EXPECT_EQ(shot(m).ch(24, 70), 0xBA);
}

}  // namespace
