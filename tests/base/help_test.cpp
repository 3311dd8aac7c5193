// The help pages and the viewer: every page fits its window, a page as it
// is drawn, what closes it and what does not, and the screen put back.
#include "base/help.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "support/shot.h"
#include "base/colour_scheme.h"
#include "base/help_pages.h"
#include "shell/program.h"
#include "tui/input.h"
#include "tui/screen.h"

namespace {

using pc::headless::Session;
using pc::headless::Options;

// Compares the page table with the window geometry without drawing anything, so text too long or
// too short for its list is reported by page number and line.
TEST(HelpPages, EveryPageFillsItsList) {
  for (int p = 0; p < HELP_PAGE_COUNT; ++p) {
    SCOPED_TRACE(p);
    const HelpPage& page = help_pages[p];
    const int rows = page.bottom - page.top - 4;  // rows top + 2 to bottom - 3
    // A line's text runs from column left + 2 to right - 2. A window on rows 6 to 16 and columns
    // 13 to 65 therefore leaves 16 - 6 - 4 = 6 lines of 65 - 13 - 3 = 49 characters.
    const int width = page.right - page.left - 3;
    int count = 0;
    // A null pointer ends the lines; a page without one would send this loop past its array.
    for (const char* const* line = page.lines; *line != nullptr; ++line, ++count) {
      EXPECT_LE(static_cast<int>(std::strlen(*line)), width) << *line;
    }
    if (p == HELP_ABOUT) {
      EXPECT_LE(count, rows);
      EXPECT_GE(count, 3);
    } else {
      EXPECT_EQ(count, rows);
    }
    // Windows and their shadows stay on the screen.
    EXPECT_LE(page.bottom, 23);
    // The two limits leave row 24 and column 79, the last of the 25 by 80 screen, for the shadow.
    EXPECT_LE(page.right, 78);
  }
  EXPECT_EQ(std::string(help_pages[HELP_ABOUT].lines[0]).find("UDA"), 24u);
  EXPECT_NE(std::string(help_pages[HELP_ABOUT].lines[0]).find("Version 2.0"), std::string::npos);
}

// A screen full of text to be covered, the viewer as the program sets it up.
struct Viewer {
  Session m;
  std::vector<uint8_t> before, after;
  uint16_t shape_before = 0, shape_after = 0;
  int row_before = 0, column_before = 0, row_after = 0, column_after = 0;

  // Takes one page from a known screen to its closing. show_help returns once the scripted input
  // has closed the page, so the script must be queued in m before show is called.
  void show(int16_t page) {
    program_state_reset();
    m.run([&] {
      set_text_mode();
      mouse_start(1);
      set_shadow_attr(0x08);
      colour_scheme_choose(video_segment());
      for (int16_t row = 0; row < 25; ++row) {
        // Eighty dots are added and the result is cut to 80, so a row is filled to the edge
        // whether its label takes five characters (row 9) or six (row 10).
        const std::string text = "row " + std::to_string(row) + std::string(80, '.');
        screen_write_text(0x1E, row, 0, text.substr(0, 80).c_str());
      }
      // With the cursor away from the corner, a viewer that merely homed it would fail
      // expect_put_back.
      cursor_move(3, 7);
      cursor_set_shape(0x0607);
      before = shot(m).cells;
      shape_before = shot(m).cursor_shape;
      row_before = shot(m).cursor_row;
      column_before = shot(m).cursor_column;
      show_help(page);
      after = shot(m).cells;
      shape_after = shot(m).cursor_shape;
      row_after = shot(m).cursor_row;
      column_after = shot(m).cursor_column;
    });
  }
  // Means something only after show: before it both halves hold equal initial values and would
  // match.
  void expect_put_back() {
    EXPECT_EQ(after, before);
    EXPECT_EQ(shape_after, shape_before);
    EXPECT_EQ(row_after, row_before);
    EXPECT_EQ(column_after, column_before);
  }
};

struct HelpFixture : ::testing::Test, Viewer {};

TEST_F(HelpFixture, AnOptionPageAsItIsDrawn) {
  std::vector<std::string> rows;
  std::vector<uint8_t> cells;
  uint16_t shape = 0;
  // The snapshot is queued ahead of ESC so that it runs while the page is up; once show returns,
  // the background is back and there is nothing of the page left to read.
  m.script().call([&] {
    for (int row = 6; row <= 17; ++row) rows.push_back(shot(m).text(row, 13, 54));
    cells = shot(m).cells;
    shape = shot(m).cursor_shape;
  });
  m.script().key(KEY_ESC);
  show(HELP_NOTES_RANGE);
  const std::vector<std::string> expected = {
      "╒═══════════════════╡Notes Range╞═══════════════════╕.",
      "│┌─────────────────────────────────────────────────┐│.",
      "││Notes will be played using the selected range.   ││.",
      "││                                                 ││.",
      "││ Use arrow keys to select option.                ││.",
      "││                                                 ││.",
      "││       TAB - next field                          ││.",
      "││ SHIFT+TAB - previous field                      ││.",
      "│└─────────────────────────────────────────────────┘│.",
      "│ Press ESC to EXIT                                 │.",
      "└───────────────────────────────────────────────────┘.",
      "......................................................",
  };
  // Columns 13-66: the window, then the shadow column over the background.
  EXPECT_EQ(rows, expected);
  // A cell is a character byte followed by its attribute, 160 bytes to a row: row 8, column 15 has
  // its attribute at (8 * 80 + 15) * 2 + 1 = 1311.
  auto attr = [&](int row, int column) { return cells[(row * 80 + column) * 2 + 1]; };
  EXPECT_EQ(attr(6, 13), 0x17);   // screen_attr: an option page
  EXPECT_EQ(attr(8, 15), 0x17);   // no selection bar
  EXPECT_EQ(attr(15, 20), 0x17);
  EXPECT_EQ(attr(7, 66), 0x08);   // the shadow, right
  EXPECT_EQ(attr(17, 66), 0x08);
  EXPECT_EQ(attr(17, 15), 0x08);  // and below, from left + 2
  // These two cells bound the shadow: it starts two columns in from the left edge and one row
  // below the top, so both keep the background attribute.
  EXPECT_EQ(attr(17, 14), 0x1E);
  EXPECT_EQ(attr(6, 66), 0x1E);
  EXPECT_EQ(shape, 0x2000);       // no cursor while it is shown
  expect_put_back();
}

TEST_F(HelpFixture, TheMainHelpPageInTextColours) {
  std::string title, first, last, prompt;
  uint8_t attr = 0;
  m.script().call([&] {
    title = shot(m).text(1, 31, 18);
    // The title is on row 1, so the list starts two rows below it, on row 3. The prompt on row 21
    // is two rows below the last line, as on the option page (rows 13 and 15).
    first = shot(m).text(3, 5, 10);
    last = shot(m).text(19, 5, 70);
    prompt = shot(m).text(21, 5, 17);
    attr = shot(m).attr(3, 5);
  });
  m.script().key(KEY_ESC);
  show(HELP_MAIN_SCREEN);
  EXPECT_EQ(title, "╡Main Screen Help╞");
  EXPECT_EQ(first, "UDA is an ");
  EXPECT_EQ(last, "                     test. HELP is always available by pressing F1.   ");
  EXPECT_EQ(prompt, "Press ESC to EXIT");
  EXPECT_EQ(attr, 0x03);
  expect_put_back();
}

TEST(HelpViewer, OnlyEscOrAClickOutsideTheListClosesIt) {
  const struct {
    const char* name;
    std::function<void(pc::headless::Script&)> close;
  } cases[] = {
      {"ESC", [](pc::headless::Script& s) { s.key(KEY_ESC); }},
      {"a click below the window", [](pc::headless::Script& s) { s.click(24, 30); }},
      {"a click on the window's border", [](pc::headless::Script& s) { s.click(2, 5); }},
      {"a click outside the window", [](pc::headless::Script& s) { s.click(0, 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new Viewer for each way of closing keeps one case's script and screen out of the next.
    Viewer v;
    Session& m = v.m;
    std::vector<bool> open;
    // Records whether the title is still drawn. The second look comes after all the input that
    // must be ignored, so a page closed too early gives false there.
    auto look = [&] { open.push_back(shot(m).text(1, 34, 11) == "╡About UDA╞"); };
    // Keys, and clicks on a line and on the list's frame, leave the page up.
    m.script().call(look).key(KEY_ENTER).key(KEY_F1).text("q").key(KEY_DOWN).key(KEY_PGDN);
    // On row 2 the list's frame starts at column 6; the border case above clicks one column to its
    // left, at 5, and closes the page.
    m.script().click(10, 20).click(2, 6).call(look);
    c.close(m.script());
    v.show(HELP_ABOUT);
    EXPECT_EQ(open, (std::vector<bool>{true, true}));
    v.expect_put_back();
    // A closing click must be used up by the viewer, or the next reader of mouse_state would see
    // the same press again.
    EXPECT_EQ(mouse_state.left_pressed, 0);
  }
}

TEST(HelpColours, MonochromePages) {
  const struct {
    int16_t page;
    uint8_t attr;
  } cases[] = {{HELP_MIDI_CHANNEL, 0x70}, {HELP_MELODIC, 0x07}, {HELP_ABOUT, 0x07}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    Options o;
    // The display type has to be in the options before the Session is built; Viewer makes its
    // Session with the defaults, so this test does its own setup.
    o.mono = true;
    Session m(o);
    uint8_t attr = 0;
    const HelpPage& page = help_pages[c.page];
    m.script().call([&] { attr = shot(m).attr(page.top + 2, page.left + 2); }).key(KEY_ESC);
    program_state_reset();
    m.run([&] {
      set_text_mode();
      colour_scheme_choose(video_segment());
      show_help(c.page);
    });
    EXPECT_EQ(attr, c.attr);
  }
}

TEST(HelpPages, ExercisePagesShowTheNoteSign) {
  const char* line = help_pages[HELP_MELODIC].lines[2];
  // Character 13 is a note sign in the PC character set, so here it is text to be drawn and not a
  // carriage return.
  EXPECT_NE(std::strchr(line, 13), nullptr);
  // Compares pointers, not text: the two pages must share one array of lines.
  EXPECT_EQ(help_pages[HELP_RANDOM].lines, help_pages[HELP_FOUR_NOTE].lines);
  const std::string last_but_one = help_pages[HELP_HARMONIC].lines[8];
  EXPECT_EQ(last_but_one.back(), '"');
}

}  // namespace
