// The message box and the yes/no dialog, read from the screen while they
// are up, answered by scripted keys and clicks.
#include "tui/dialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/headless/headless.h"
#include "support/shot.h"
#include "tui/input.h"
#include "tui/screen.h"

namespace {

using pc::headless::Session;

// Opens the message box and the yes/no dialog over a known background and checks their layout,
// answers and clean-up. Both calls return only once they are answered, so the input is queued
// beforehand, and a capture step queued ahead of the answer copies the open window into during.
// After the call the cells are compared with a shot taken before it, to show that the background
// came back. The table here supplies the application's own messages and ends at the null text;
// codes it lacks fall back to built-in texts.
const MessageEntry APP_MESSAGES[] = {
    {1001, "Log file opened"},
    {1004, "first line\nsecond line\nthird line"},
    {1005, "Cannot open the file\ncheck the name"},
    {1006, "one\ntwo\nthree\nfour\nfive"},
    {29, "Application write text"},
    {0, nullptr},
};

// Two different colours, so that the attribute of a button's first cell tells which button has the
// focus.
constexpr int16_t WINDOW_ATTR = 0x1F, FOCUS_ATTR = 0x4E;

// gtest builds a new fixture, and with it a new Session, for each test. Within a test, during
// keeps its last image until another capture step runs, so a case that reads it must queue its
// own.
struct DialogFixture : ::testing::Test {
  Session m;
  Shot during;  // the screen while the window is up

  void SetUp() override {
    set_text_mode();
    // A failed ASSERT in SetUp makes gtest skip the test body, so no case runs without the mouse.
    ASSERT_EQ(mouse_start(1), 1);
    // Something to cover: every row its own text.
    for (int16_t row = 0; row < 25; ++row) {
      // The row number makes the rows differ, so text put back on the wrong row shows up. The
      // attribute 0x1E differs from the window and shadow colours, which lets later checks
      // recognise uncovered cells.
      const std::string text = "background row " + std::to_string(row) + std::string(60, '.');
      screen_write_text(0x1E, row, 0, text.substr(0, 80).c_str());
    }
  }
  // A script step that reads the screen.
  std::function<void()> capture() { return keep_shot(m, during); }
};

// ---- Message box

TEST_F(DialogFixture, MessageLayouts) {
  // The number of lines decides the rows: one line goes on 8 with the prompt on 10, two go on 7
  // and 9, and three or four fill the rows from 7, with the prompt on 11. A fifth line is dropped.
  // Codes are signed, so -7 is reported as such.
  struct Case {
    int16_t code;
    std::vector<std::pair<int, std::string>> lines;  // screen row, text
    int prompt_row;
  };
  const std::string long45 = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRS";
  const MessageEntry long_table[] = {{1007, long45.c_str()}, {0, nullptr}};
  const Case cases[] = {
      {1001, {{8, "Log file opened"}}, 10},
      {1005, {{7, "Cannot open the file"}, {9, "check the name"}}, 11},
      {1004, {{7, "first line"}, {8, "second line"}, {9, "third line"}}, 11},
      {1006, {{7, "one"}, {8, "two"}, {9, "three"}, {10, "four"}}, 11},
      {29, {{8, "Application write text"}}, 10},  // the application's entry wins
      {30, {{8, "Read Error"}}, 10},
      {255, {{8, "File too Big"}}, 10},
      {-1, {{8, "DOS Critical Error"}}, 10},
      {83, {{8, "Unknown Error # 83"}}, 10},
      {-7, {{8, "Unknown Error # -7"}}, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    set_message_table(APP_MESSAGES);
    const Shot before = shot(m);
    m.script().call(capture()).key(KEY_ENTER);
    EXPECT_EQ(show_message(c.code), 0);
    EXPECT_EQ(shot(m).cells, before.cells);  // restored
    for (int row = 7; row <= 11; ++row) {
      std::string expected;
      for (const auto& [r, text] : c.lines)
        if (r == row) expected = text;
      if (row == c.prompt_row) expected = "Press any key to continue...";
      // Rows without an expected text must be blank inside the window, which also catches lines
      // that land on a wrong row.
      EXPECT_EQ(trim(during.text(row, 20, 40)), expected) << "row " << row;
    }
    // Each row is centred on the screen.
    const auto& [first_row, first_text] = c.lines.front();
    // An odd remainder rounds to the left: 15 characters give (80 - 15) / 2 = 32.
    const int column = (80 - static_cast<int>(first_text.size())) / 2;
    EXPECT_EQ(during.text(first_row, column, static_cast<int>(first_text.size())), first_text);
  }

  // A line of 45 characters: a row of 40 and a row of 5.
  set_message_table(long_table);
  m.script().call(capture()).key(KEY_ENTER);
  show_message(1007);
  // The wrapped pieces are placed like two separate lines, on rows 7 and 9.
  EXPECT_EQ(during.text(7, 20, 40), long45.substr(0, 40));
  EXPECT_EQ(trim(during.text(9, 20, 40)), long45.substr(40));
  EXPECT_EQ(trim(during.text(11, 20, 40)), "Press any key to continue...");
}

TEST_F(DialogFixture, MessageWindowFrameAndShadow) {
  set_shadow_attr(0x08);
  set_message_attr(0x0B);
  message_shadow_on();
  const Shot before = shot(m);
  // The click is far outside the window: the box takes a click at any position as its answer, as
  // the prompt's "any key" suggests for keys.
  m.script().call(capture()).click(1, 1);
  show_message(2);
  EXPECT_EQ(shot(m).cells, before.cells);
  EXPECT_EQ(mouse_state.left_pressed, 0);  // the click was consumed
  EXPECT_EQ(during.ch(6, 19), 0xC9);
  EXPECT_EQ(during.ch(12, 60), 0xBC);
  EXPECT_EQ(during.attr(6, 19), 0x0B);
  EXPECT_EQ(during.attr(8, 30), 0x0B);
  EXPECT_EQ(trim(during.text(8, 20, 40)), "File not found");
  // The shadow keeps the characters below it.
  EXPECT_EQ(during.attr(13, 21), 0x08);
  EXPECT_EQ(during.ch(13, 21), before.ch(13, 21));
  EXPECT_EQ(during.attr(10, 61), 0x08);
  // The frame spans (6, 19) to (12, 60). The shadow is shifted down and to the right: it starts at
  // column 21 below the window and does not reach the top row at column 61, so these two cells
  // keep the background's colour.
  EXPECT_EQ(during.attr(13, 20), 0x1E);
  EXPECT_EQ(during.attr(6, 61), 0x1E);
}

// Nothing here sets a colour or a shadow, so the values set by the test above must not carry over
// into this one.
TEST_F(DialogFixture, MessageWithoutShadowUsesTheLoadTimeAttribute) {
  m.script().call(capture()).key(KEY_ESC);
  show_message(3);
  EXPECT_EQ(during.attr(7, 20), 0x70);
  EXPECT_EQ(during.attr(13, 21), 0x1E);  // no shadow
  EXPECT_EQ(trim(during.text(8, 20, 40)), "Path not found");
}

TEST_F(DialogFixture, MessageKeepsTheCursor) {
  cursor_move(3, 7);
  cursor_underline();
  uint16_t shape_during = 0;
  // The shape has to be read while the box is up, since it is put back on return. 0x2000 sets the
  // bit that hides a text-mode cursor.
  m.script().call([&] { shape_during = shot(m).cursor_shape; }).key(KEY_ENTER);
  show_message(5);
  EXPECT_EQ(shape_during, 0x2000);
  EXPECT_EQ(shot(m).cursor_shape, 0x0607);
  EXPECT_EQ(shot(m).cursor_row, 3);
  EXPECT_EQ(shot(m).cursor_column, 7);
}

// Texts far wider and taller than the window stay inside it.
TEST_F(DialogFixture, LongTextsStayInTheirWindows) {
  std::string huge;
  // Twelve lines of 90 letters exceed both windows in width and height.
  for (int i = 0; i < 12; ++i) huge += std::string(90, char('a' + i)) + "\n";
  const MessageEntry table[] = {{1100, huge.c_str()}, {0, nullptr}};
  set_message_table(table);
  const Shot before = shot(m);
  struct Case {
    const char* name;
    std::function<void()> open;
    int top, left, bottom, right;  // the window and its shadow
  };
  const Case cases[] = {
      {"message box", [] { show_message(1100); }, 6, 19, 13, 61},
      {"yes/no", [&] { ask_yes_no(WINDOW_ATTR, FOCUS_ATTR, 1, huge.c_str()); }, 6, 29, 15, 52},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m.script().call(capture()).key(KEY_ENTER);
    c.open();
    EXPECT_EQ(shot(m).cells, before.cells);
    for (int row = 0; row < 25; ++row)
      for (int column = 0; column < 80; ++column) {
        if (row >= c.top && row <= c.bottom && column >= c.left && column <= c.right) continue;
        // ASSERT stops at the first stray cell instead of reporting up to 2000 of them.
        ASSERT_EQ(during.ch(row, column), before.ch(row, column)) << row << "," << column;
        ASSERT_EQ(during.attr(row, column), before.attr(row, column)) << row << "," << column;
      }
  }
}

// ---- Yes/no dialog

TEST_F(DialogFixture, YesNoLayout) {
  // The window is 23 columns wide from 29, so 16 characters start at 29 + (23 - 16) / 2 = 32. YES
  // covers columns 32 to 38 and NO 43 to 48; the click tests below rely on these cells.
  yes_no_shadow_on();
  set_shadow_attr(0x08);
  const Shot before = shot(m);
  m.script().call(capture()).key(KEY_ENTER);
  EXPECT_EQ(ask_yes_no(WINDOW_ATTR, FOCUS_ATTR, 1, "Wrong first note\nRetry?"), 1);
  EXPECT_EQ(shot(m).cells, before.cells);
  EXPECT_EQ(during.text(8, 32, 16), "Wrong first note");
  EXPECT_EQ(during.text(10, 37, 6), "Retry?");
  EXPECT_EQ(trim(during.text(9, 30, 21)), "");
  EXPECT_EQ(during.text(12, 32, 7), "≡ YES ≡");
  EXPECT_EQ(during.text(12, 43, 6), "≡ NO ≡");
  EXPECT_EQ(during.attr(12, 32), FOCUS_ATTR);
  EXPECT_EQ(during.attr(12, 43), WINDOW_ATTR);
  EXPECT_EQ(during.attr(8, 30), WINDOW_ATTR);
  // Frame style 3 on (6, 29)-(14, 51), shadow to the lower right.
  EXPECT_EQ(during.text(6, 29, 1), "╒");
  EXPECT_EQ(during.text(14, 51, 1), "╛");
  EXPECT_EQ(during.text(10, 29, 1), "│");
  EXPECT_EQ(during.attr(15, 31), 0x08);
  EXPECT_EQ(during.attr(7, 52), 0x08);
  EXPECT_EQ(during.attr(15, 30), 0x1E);
}

TEST_F(DialogFixture, YesNoTextRows) {
  struct Case {
    const char* text;
    std::vector<std::pair<int, std::string>> lines;
  };
  // One line goes on row 9, two on 8 and 10, three on 8 to 10, and more start at 7 with the fifth
  // dropped. A row holds 21 characters, so the alphabet breaks after u.
  const Case cases[] = {
      {"Wrong note\nRetry?", {{8, "Wrong note"}, {10, "Retry?"}}},
      {"Retry?", {{9, "Retry?"}}},
      {"one\ntwo\nthree", {{8, "one"}, {9, "two"}, {10, "three"}}},  // all three rows show
      {"a\nb\nc\nd\ne", {{7, "a"}, {8, "b"}, {9, "c"}, {10, "d"}}},
      {"abcdefghijklmnopqrstuvwxyz", {{8, "abcdefghijklmnopqrstu"}, {10, "vwxyz"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    m.script().call(capture()).key(KEY_ESC);
    ask_yes_no(WINDOW_ATTR, FOCUS_ATTR, 1, c.text);
    for (int row = 7; row <= 11; ++row) {
      std::string expected;
      for (const auto& [r, text] : c.lines)
        if (r == row) expected = text;
      EXPECT_EQ(trim(during.text(row, 30, 21)), expected) << "row " << row;
    }
    for (const auto& [r, text] : c.lines) {
      const int column = 29 + (23 - static_cast<int>(text.size())) / 2;
      EXPECT_EQ(during.text(r, column, static_cast<int>(text.size())), text);
    }
  }
}

TEST_F(DialogFixture, YesNoAnswers) {
  struct Case {
    const char* name;
    int16_t default_yes;
    std::vector<KeyCode> keys;
    int16_t answer;
  };
  // The letters answer at once, and each starts from the opposite default, so the answer cannot
  // come from the focus. Only a default_yes of exactly 1 opens on YES: with 2, Enter answers no.
  const Case cases[] = {
      {"y", 0, {0x1579}, 1},
      {"Y", 0, {0x1559}, 1},
      {"n", 1, {0x316E}, 0},
      {"N", 1, {0x314E}, 0},
      {"Esc on YES", 1, {KEY_ESC}, 0},
      {"Enter on YES", 1, {KEY_ENTER}, 1},
      {"Enter on NO", 0, {KEY_ENTER}, 0},
      {"keypad Enter", 1, {KEY_PAD_ENTER}, 1},
      {"Tab twice", 1, {KEY_TAB, KEY_TAB, KEY_ENTER}, 1},
      {"Tab once", 1, {KEY_TAB, KEY_ENTER}, 0},
      {"Right", 1, {KEY_RIGHT, KEY_ENTER}, 0},
      {"grey Left", 0, {KEY_GREY_LEFT, KEY_ENTER}, 1},
      {"Shift+Tab", 0, {KEY_SHIFT_TAB, KEY_ENTER}, 1},
      {"other keys ignored", 1, {KEY_F1, 0x1E61, KEY_UP, KEY_ENTER}, 1},
      {"default_yes other than 1", 2, {KEY_ENTER}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (KeyCode k : c.keys) m.script().key(k);
    EXPECT_EQ(ask_yes_no(WINDOW_ATTR, FOCUS_ATTR, c.default_yes, "Retry?"), c.answer);
    // An empty script shows that the dialog read every key, neither closing early nor leaving one
    // for the next case.
    EXPECT_TRUE(m.script().empty());
  }
}

TEST_F(DialogFixture, YesNoClicks) {
  struct Case {
    const char* name;
    int16_t default_yes;
    int row, column;
    int16_t answer;
  };
  const Case cases[] = {
      {"NO while YES has the focus", 1, 12, 44, 0},
      {"NO's last column", 1, 12, 48, 0},
      {"YES while NO has the focus", 0, 12, 32, 1},
      {"the focused YES", 1, 12, 38, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No key follows, so the click alone must close the dialog, whichever button has the focus.
    m.script().click(c.row, c.column);
    EXPECT_EQ(ask_yes_no(WINDOW_ATTR, FOCUS_ATTR, c.default_yes, "Retry?"), c.answer);
    EXPECT_EQ(mouse_state.left_pressed, 0);
  }
}

TEST_F(DialogFixture, YesNoClickOutsideDoesNothing) {
  struct Case {
    int row, column;
  };
  // The cells just right of YES and just left of NO, the rows above and below the buttons, and a
  // place outside the window.
  for (const Case c : {Case{12, 39}, Case{12, 42}, Case{11, 33}, Case{2, 2}, Case{13, 45}}) {
    m.script().click(c.row, c.column).call(capture()).key(KEY_ENTER);
    EXPECT_EQ(ask_yes_no(WINDOW_ATTR, FOCUS_ATTR, 1, "Retry?"), 1) << c.row << "," << c.column;
    EXPECT_EQ(during.attr(12, 32), FOCUS_ATTR);  // the focus stayed on YES
  }
}

TEST_F(DialogFixture, YesNoClickBeforeTheDialogIsIgnored) {
  // A press left on NO from before the dialog opened. If it were taken, the answer would be 0
  // instead of the 1 that Enter gives on YES.
  mouse_state.left_pressed = 1;
  mouse_state.press_row = 12;
  mouse_state.press_column = 44;
  m.script().key(KEY_ENTER);
  EXPECT_EQ(ask_yes_no(WINDOW_ATTR, FOCUS_ATTR, 1, "Retry?"), 1);
}

}  // namespace
