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

const MessageEntry APP_MESSAGES[] = {
    {1001, "Log file opened"},
    {1004, "first line\nsecond line\nthird line"},
    {1005, "Cannot open the file\ncheck the name"},
    {1006, "one\ntwo\nthree\nfour\nfive"},
    {29, "Application write text"},
    {0, nullptr},
};

constexpr int16_t WINDOW_ATTR = 0x1F, FOCUS_ATTR = 0x4E;

struct DialogFixture : ::testing::Test {
  Session m;
  std::vector<std::string> rows;  // the screen's rows while the window is up
  std::vector<uint8_t> during;    // its cells

  void SetUp() override {
    set_text_mode();
    ASSERT_EQ(mouse_start(1), 1);
    // Something to cover: every row its own text.
    for (int16_t row = 0; row < 25; ++row) {
      const std::string text = "background row " + std::to_string(row) + std::string(60, '.');
      screen_write_text(0x1E, row, 0, text.substr(0, 80).c_str());
    }
  }
  // A script step that reads the screen.
  std::function<void()> capture() {
    return [this] {
      rows.clear();
      for (int row = 0; row < 25; ++row) rows.push_back(shot(m).row(row));
      during = shot(m).cells;
    };
  }
};

std::string trim(const std::string& s) {
  const auto a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The UTF-8 text shown in a window row between two columns (frame excluded).
std::string inside(const std::vector<std::string>& rows, int row, int left, int right) {
  // Rows are UTF-8 glyphs; the frame characters are multi-byte, so cut by glyph.
  const std::string& r = rows[static_cast<size_t>(row)];
  std::vector<std::string> glyphs;
  for (size_t i = 0; i < r.size();) {
    size_t n = 1;
    const auto b = static_cast<unsigned char>(r[i]);
    if (b >= 0xF0) n = 4;
    else if (b >= 0xE0) n = 3;
    else if (b >= 0xC0) n = 2;
    glyphs.push_back(r.substr(i, n));
    i += n;
  }
  std::string out;
  for (int c = left; c <= right && c < static_cast<int>(glyphs.size()); ++c) out += glyphs[static_cast<size_t>(c)];
  return out;
}

// ---- Message box

TEST_F(DialogFixture, MessageLayouts) {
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
    const auto before = shot(m).cells;
    m.script().call(capture()).key(KEY_ENTER);
    EXPECT_EQ(show_message(c.code), 0);
    EXPECT_EQ(shot(m).cells, before);  // restored
    for (int row = 7; row <= 11; ++row) {
      std::string expected;
      for (const auto& [r, text] : c.lines)
        if (r == row) expected = text;
      if (row == c.prompt_row) expected = "Press any key to continue...";
      EXPECT_EQ(trim(inside(rows, row, 20, 59)), expected) << "row " << row;
    }
    // Each row is centred on the screen.
    const auto& [first_row, first_text] = c.lines.front();
    const int column = (80 - static_cast<int>(first_text.size())) / 2;
    EXPECT_EQ(inside(rows, first_row, column, column + static_cast<int>(first_text.size()) - 1), first_text);
  }

  // A line of 45 characters: a row of 40 and a row of 5.
  set_message_table(long_table);
  m.script().call(capture()).key(KEY_ENTER);
  show_message(1007);
  EXPECT_EQ(inside(rows, 7, 20, 59), long45.substr(0, 40));
  EXPECT_EQ(trim(inside(rows, 9, 20, 59)), long45.substr(40));
  EXPECT_EQ(trim(inside(rows, 11, 20, 59)), "Press any key to continue...");
}

TEST_F(DialogFixture, MessageWindowFrameAndShadow) {
  set_shadow_attr(0x08);
  set_message_attr(0x0B);
  message_shadow_on();
  const auto before = shot(m).cells;
  m.script().call(capture()).click(1, 1);
  show_message(2);
  EXPECT_EQ(shot(m).cells, before);
  EXPECT_EQ(mouse_state.left_pressed, 0);  // the click was consumed
  auto at = [&](int row, int column) { return during[static_cast<size_t>(row * 80 + column) * 2]; };
  auto attr = [&](int row, int column) { return during[static_cast<size_t>(row * 80 + column) * 2 + 1]; };
  EXPECT_EQ(at(6, 19), 0xC9);
  EXPECT_EQ(at(12, 60), 0xBC);
  EXPECT_EQ(attr(6, 19), 0x0B);
  EXPECT_EQ(attr(8, 30), 0x0B);
  EXPECT_EQ(trim(inside(rows, 8, 20, 59)), "File not found");
  // The shadow keeps the characters below it.
  EXPECT_EQ(attr(13, 21), 0x08);
  EXPECT_EQ(at(13, 21), before[(13 * 80 + 21) * 2]);
  EXPECT_EQ(attr(10, 61), 0x08);
  EXPECT_EQ(attr(13, 20), 0x1E);
  EXPECT_EQ(attr(6, 61), 0x1E);
}

TEST_F(DialogFixture, MessageWithoutShadowUsesTheLoadTimeAttribute) {
  m.script().call(capture()).key(KEY_ESC);
  show_message(3);
  EXPECT_EQ(during[(7 * 80 + 20) * 2 + 1], 0x70);
  EXPECT_EQ(during[(13 * 80 + 21) * 2 + 1], 0x1E);  // no shadow
  EXPECT_EQ(trim(inside(rows, 8, 20, 59)), "Path not found");
}

TEST_F(DialogFixture, MessageKeepsTheCursor) {
  cursor_move(3, 7);
  cursor_underline();
  uint16_t shape_during = 0;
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
  for (int i = 0; i < 12; ++i) huge += std::string(90, char('a' + i)) + "\n";
  const MessageEntry table[] = {{1100, huge.c_str()}, {0, nullptr}};
  set_message_table(table);
  const auto before = shot(m).cells;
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
    EXPECT_EQ(shot(m).cells, before);
    for (int row = 0; row < 25; ++row)
      for (int column = 0; column < 80; ++column) {
        if (row >= c.top && row <= c.bottom && column >= c.left && column <= c.right) continue;
        const size_t at = static_cast<size_t>(row * 80 + column) * 2;
        ASSERT_EQ(during[at], before[at]) << row << "," << column;
        ASSERT_EQ(during[at + 1], before[at + 1]) << row << "," << column;
      }
  }
}

// ---- Yes/no dialog

TEST_F(DialogFixture, YesNoLayout) {
  yes_no_shadow_on();
  set_shadow_attr(0x08);
  const auto before = shot(m).cells;
  m.script().call(capture()).key(KEY_ENTER);
  EXPECT_EQ(ask_yes_no(WINDOW_ATTR, FOCUS_ATTR, 1, "Wrong first note\nRetry?"), 1);
  EXPECT_EQ(shot(m).cells, before);
  EXPECT_EQ(inside(rows, 8, 32, 47), "Wrong first note");
  EXPECT_EQ(inside(rows, 10, 37, 42), "Retry?");
  EXPECT_EQ(trim(inside(rows, 9, 30, 50)), "");
  EXPECT_EQ(inside(rows, 12, 32, 38), "≡ YES ≡");
  EXPECT_EQ(inside(rows, 12, 43, 48), "≡ NO ≡");
  auto attr = [&](int row, int column) { return during[static_cast<size_t>(row * 80 + column) * 2 + 1]; };
  EXPECT_EQ(attr(12, 32), FOCUS_ATTR);
  EXPECT_EQ(attr(12, 43), WINDOW_ATTR);
  EXPECT_EQ(attr(8, 30), WINDOW_ATTR);
  // Frame style 3 on (6, 29)-(14, 51), shadow to the lower right.
  EXPECT_EQ(inside(rows, 6, 29, 29), "╒");
  EXPECT_EQ(inside(rows, 14, 51, 51), "╛");
  EXPECT_EQ(inside(rows, 10, 29, 29), "│");
  EXPECT_EQ(attr(15, 31), 0x08);
  EXPECT_EQ(attr(7, 52), 0x08);
  EXPECT_EQ(attr(15, 30), 0x1E);
}

TEST_F(DialogFixture, YesNoTextRows) {
  struct Case {
    const char* text;
    std::vector<std::pair<int, std::string>> lines;
  };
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
      EXPECT_EQ(trim(inside(rows, row, 30, 50)), expected) << "row " << row;
    }
    for (const auto& [r, text] : c.lines) {
      const int column = 29 + (23 - static_cast<int>(text.size())) / 2;
      EXPECT_EQ(inside(rows, r, column, column + static_cast<int>(text.size()) - 1), text);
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
    m.script().click(c.row, c.column);
    EXPECT_EQ(ask_yes_no(WINDOW_ATTR, FOCUS_ATTR, c.default_yes, "Retry?"), c.answer);
    EXPECT_EQ(mouse_state.left_pressed, 0);
  }
}

TEST_F(DialogFixture, YesNoClickOutsideDoesNothing) {
  struct Case {
    int row, column;
  };
  for (const Case c : {Case{12, 39}, Case{12, 42}, Case{11, 33}, Case{2, 2}, Case{13, 45}}) {
    m.script().click(c.row, c.column).call(capture()).key(KEY_ENTER);
    EXPECT_EQ(ask_yes_no(WINDOW_ATTR, FOCUS_ATTR, 1, "Retry?"), 1) << c.row << "," << c.column;
    EXPECT_EQ(during[(12 * 80 + 32) * 2 + 1], FOCUS_ATTR);  // the focus stayed on YES
  }
}

TEST_F(DialogFixture, YesNoClickBeforeTheDialogIsIgnored) {
  mouse_state.left_pressed = 1;
  mouse_state.press_row = 12;
  mouse_state.press_column = 44;
  m.script().key(KEY_ENTER);
  EXPECT_EQ(ask_yes_no(WINDOW_ATTR, FOCUS_ATTR, 1, "Retry?"), 1);
}

}  // namespace
