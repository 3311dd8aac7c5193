// Check boxes and choice groups: toggles and choices by key and by click, as
// the cells show them.
#include "tui/check_box.h"

#include <gtest/gtest.h>

#include "field_session.h"
#include "platform/cp437.h"

using pc::headless::Session;

namespace {

// Drives check_box and choice_field with scripted keys and clicks, then checks the returned code,
// the state left in the control's struct and the cells on the screen. Input is queued on the
// session first, because the field reads it while it runs inside the function given to
// field_session::run; the Shot that comes back shows the result. A call queued between two inputs
// looks at the screen in mid-run. Controls are reset through make_box or Range before use.
constexpr uint8_t TICK = 0xFB;

// checked is set before FM_RESET and survives it, so a case can start from either state. The mark
// stands one cell right of the box's column, at (15, 6).
CheckBox make_box(int16_t checked) {
  CheckBox b{};
  b.attr = 0x1F;
  b.row = 15;
  b.column = 5;
  b.checked = checked;
  b.label = "Create LOG file";  // 15 characters: the label covers columns 9-23
  check_box(FM_RESET, &b);
  return b;
}

TEST(CheckBox, DrawsBoxTickAndLabel) {
  Session m;
  CheckBox off = make_box(0), on = make_box(1);
  on.row = 16;
  const Shot s = field_session::run(m, [&] {
    check_box(FM_DRAW, &off);
    check_box(FM_DRAW, &on);
  });
  EXPECT_EQ(s.text(15, 5, 20), "( ) Create LOG file ");
  EXPECT_EQ(s.text(16, 5, 19), "(√) Create LOG file");
  EXPECT_EQ(s.ch(16, 6), TICK);
  EXPECT_EQ(s.attr(15, 5), 0x1F);
  EXPECT_EQ(s.attr(15, 23), 0x1F);
}

TEST(CheckBox, SpaceFlipsAndTheRunGoesOn) {
  Session m;
  CheckBox b = make_box(0);
  std::vector<uint8_t> middle;
  // Runs as a script step while FM_RUN still waits for input, so it sees the flip before the next
  // key is read.
  auto look = [&] { middle.push_back(shot(m).ch(15, 6)); };
  m.script().key(KEY_SPACE).call(look).key(KEY_SPACE).call(look).key(KEY_TAB);
  int16_t result = 0;
  const Shot shown = field_session::run(m, [&] { result = check_box(FM_RUN, &b); });
  EXPECT_EQ(middle, (std::vector<uint8_t>{TICK, ' '}));
  EXPECT_EQ(result, FIELD_KEY_ACCEPTED);
  EXPECT_EQ(b.last_key, KEY_TAB);
  EXPECT_EQ(b.checked, 0);
  EXPECT_EQ(shown.cursor_row, 15);
  EXPECT_EQ(shown.cursor_column, 6);
}

// Enter and Esc end the run as Tab does and leave the mark alone. A key the box has no use for
// ends it too, and last_key tells the caller which key it was.
TEST(CheckBox, AcceptKeysAndOtherKeys) {
  struct {
    KeyCode key;
    int16_t result;
  } cases[] = {{KEY_ESC, FIELD_KEY_ACCEPTED},       {KEY_TAB, FIELD_KEY_ACCEPTED},
               {KEY_SHIFT_TAB, FIELD_KEY_ACCEPTED}, {KEY_ENTER, FIELD_KEY_ACCEPTED},
               {KEY_PAD_ENTER, FIELD_KEY_ACCEPTED}, {KEY_F1, FIELD_KEY_OTHER},
               {KEY_F10, FIELD_KEY_OTHER},          {KEY_UP, FIELD_KEY_OTHER},
               {KEY_RIGHT, FIELD_KEY_OTHER}};
  for (const auto& c : cases) {
    Session m;
    m.script().key(c.key);
    CheckBox b = make_box(1);
    int16_t result = 0;
    field_session::run(m, [&] { result = check_box(FM_RUN, &b); });
    EXPECT_EQ(result, c.result) << std::hex << c.key;
    EXPECT_EQ(b.last_key, c.key) << std::hex << c.key;
    EXPECT_EQ(b.checked, 1);
  }
}

TEST(CheckBox, ClickOnBoxOrLabelFlipsClickAfterLabelDoesNot) {
  // The box answers from column 5 to 23, the last letter of the label; 4 and 24 lie just outside.
  // A click inside flips the mark and the run goes on to Tab. A click outside ends it before Tab
  // is read, so last_key stays 0.
  struct {
    int column;
    int16_t checked;
    int16_t result;
  } cases[] = {{5, 1, FIELD_KEY_ACCEPTED},  {7, 1, FIELD_KEY_ACCEPTED},   {8, 1, FIELD_KEY_ACCEPTED},
               {23, 1, FIELD_KEY_ACCEPTED}, {24, 0, FIELD_MOUSE_OUTSIDE}, {4, 0, FIELD_MOUSE_OUTSIDE}};
  for (const auto& c : cases) {
    Session m;
    m.script().click(15, c.column).key(KEY_TAB);
    CheckBox b = make_box(0);
    int16_t result = 0;
    const Shot shown = field_session::run(m, [&] {
      result = check_box(FM_RUN, &b);
      // mouse_state is global, so a press that the run leaves standing is cleared by hand before
      // the next case.
      mouse_state.left_pressed = 0;
    });
    EXPECT_EQ(result, c.result) << "column " << c.column;
    EXPECT_EQ(b.checked, c.checked) << "column " << c.column;
    EXPECT_EQ(shown.ch(15, 6), c.checked ? TICK : ' ') << "column " << c.column;
    if (c.result == FIELD_MOUSE_OUTSIDE) {
      EXPECT_EQ(b.last_key, 0);
    }
  }
}

// The hit test answers only while the button is down.
TEST(CheckBox, HitTestNeedsTheButtonDown) {
  Session m;
  CheckBox b = make_box(0);
  std::vector<int16_t> hits;
  // The hit tests run as script steps while read_key waits below, and Esc lets it return. The last
  // press is one row above the box: the button is down, but the position is wrong.
  m.script().press(15, 10).call([&] { hits.push_back(check_box(FM_TEST, &b)); });
  m.script().release(15, 10).call([&] { hits.push_back(check_box(FM_TEST, &b)); });
  m.script().press(14, 10).call([&] { hits.push_back(check_box(FM_TEST, &b)); }).release(14, 10);
  m.script().key(KEY_ESC);
  field_session::run(m, [&] { read_key(); });
  EXPECT_EQ(hits, (std::vector<int16_t>{FIELD_HIT, FIELD_MOUSE_OUTSIDE, FIELD_MOUSE_OUTSIDE}));
}

// ---- choice groups

struct Range {
  // The null label ends the list and is not counted. An option's text starts four cells after its
  // column: the third has its bracket at 43, its mark at 44 and its text from 47. The ½ must be
  // one code-page byte to take one cell.
  ChoiceOption options[5] = {{16, 19, CP437("½ 8ve.")},
                             {16, 31, "1 8ve."},
                             {16, 43, CP437("1½ 8ve.")},
                             {16, 56, "2 8ve."},
                             {0, 0, nullptr}};
  ChoiceGroup group{};
  explicit Range(int16_t selected) {
    group.attr = 0x1F;
    group.label_row = 16;
    group.label_column = 12;
    group.label = "Range:";
    // An index from 0 into options: 1 is the option at column 31.
    group.selected = selected;
    choice_field(FM_RESET, options, &group);
  }
};

TEST(ChoiceGroup, DrawsLabelAndOptions) {
  Session m;
  Range r(1);
  int16_t count = 0;
  const Shot shown = field_session::run(m, [&] { count = choice_field(FM_DRAW, r.options, &r.group); });
  EXPECT_EQ(count, 4);
  EXPECT_EQ(r.group.count, 4);
  EXPECT_EQ(shown.text(16, 12, 17), "Range: ( ) ½ 8ve.");
  EXPECT_EQ(shown.text(16, 31, 10), "(√) 1 8ve.");
  EXPECT_EQ(shown.text(16, 43, 11), "( ) 1½ 8ve.");
  EXPECT_EQ(shown.text(16, 56, 12), "( ) 2 8ve.  ");
  EXPECT_EQ(shown.attr(16, 31), 0x1F);
}

TEST(ChoiceGroup, ArrowsMoveWithWrapAround) {
  struct {
    int16_t from;
    KeyCode key;
    int16_t to;
  } cases[] = {{3, KEY_DOWN, 0},       {0, KEY_UP, 3},        {0, KEY_LEFT, 3},
               {3, KEY_RIGHT, 0},      {1, KEY_DOWN, 2},      {2, KEY_GREY_UP, 1},
               {1, KEY_GREY_RIGHT, 2}, {2, KEY_GREY_LEFT, 1}, {1, KEY_GREY_DOWN, 2}};
  for (const auto& c : cases) {
    Session m;
    m.script().key(c.key);
    Range r(c.from);
    int16_t result = 0;
    const Shot shown = field_session::run(m, [&] {
      choice_field(FM_DRAW, r.options, &r.group);
      // One arrow ends the run with FIELD_MOVED, the new option already marked and the old one
      // cleared; a further key needs another run.
      result = choice_field(FM_RUN, r.options, &r.group);
    });
    EXPECT_EQ(result, FIELD_MOVED);
    EXPECT_EQ(r.group.selected, c.to) << c.from << " key " << std::hex << c.key;
    EXPECT_EQ(shown.ch(r.options[c.to].row, r.options[c.to].column + 1), TICK);
    EXPECT_EQ(shown.ch(r.options[c.from].row, r.options[c.from].column + 1), ' ');
    EXPECT_EQ(shown.cursor_column, r.options[c.to].column + 1);
  }
}

// Space does not choose here, unlike in a check box: it ends the run as any foreign key does.
TEST(ChoiceGroup, KeysThatEndTheRun) {
  struct {
    KeyCode key;
    int16_t result;
  } cases[] = {{KEY_TAB, FIELD_KEY_ACCEPTED}, {KEY_SHIFT_TAB, FIELD_KEY_ACCEPTED},
               {KEY_ESC, FIELD_KEY_ACCEPTED}, {KEY_ENTER, FIELD_KEY_ACCEPTED},
               {KEY_F1, FIELD_KEY_OTHER},     {KEY_F10, FIELD_KEY_OTHER},
               {KEY_SPACE, FIELD_KEY_OTHER}};
  for (const auto& c : cases) {
    Session m;
    m.script().key(c.key);
    Range r(2);
    int16_t result = 0;
    field_session::run(m, [&] { result = choice_field(FM_RUN, r.options, &r.group); });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(r.group.last_key, c.key);
    EXPECT_EQ(r.group.selected, 2);
  }
}

TEST(ChoiceGroup, ClickOnOptionTextChoosesIt) {
  Session m;
  m.script().click(16, 47);  // on "1½ 8ve."
  Range r(0);
  int16_t result = 0;
  const Shot shown = field_session::run(m, [&] {
    choice_field(FM_DRAW, r.options, &r.group);
    result = choice_field(FM_RUN, r.options, &r.group);
    mouse_state.left_pressed = 0;
  });
  EXPECT_EQ(result, FIELD_MOVED);
  EXPECT_EQ(r.group.selected, 2);
  EXPECT_EQ(shown.ch(16, 44), TICK);
  EXPECT_EQ(shown.ch(16, 20), ' ');
}

TEST(ChoiceGroup, ClickOnLabelOrGapDoesNothing) {
  // 12 and 17 are the first and last cells of the label. The first option covers columns 19 to 28,
  // so 29 is in the gap before the next one at 31.
  for (int column : {12, 17, 29}) {
    Session m;
    m.script().click(16, column);
    Range r(1);
    int16_t result = 0;
    field_session::run(m, [&] {
      choice_field(FM_DRAW, r.options, &r.group);
      result = choice_field(FM_RUN, r.options, &r.group);
      mouse_state.left_pressed = 0;
    });
    EXPECT_EQ(result, FIELD_MOUSE_OUTSIDE) << column;
    EXPECT_EQ(r.group.selected, 1) << column;
    EXPECT_EQ(r.group.last_key, 0) << column;
  }
}

// The hit test chooses at once, but only while the button is down.
TEST(ChoiceGroup, HitTestChoosesOnlyWhilePressed) {
  Session m;
  Range r(0);
  std::vector<int16_t> hits, selected;
  auto test = [&] {
    hits.push_back(choice_field(FM_TEST, r.options, &r.group));
    selected.push_back(r.group.selected);
  };
  m.script().press(16, 56).call(test).release(16, 56).call(test);
  // Pressed and released with no hit test in between, so the option at column 31 is not chosen and
  // the selection stays at 3.
  m.script().press(16, 31).release(16, 31).call(test);
  m.script().key(KEY_ESC);
  field_session::run(m, [&] { read_key(); });
  EXPECT_EQ(hits, (std::vector<int16_t>{FIELD_HIT, FIELD_MOUSE_OUTSIDE, FIELD_MOUSE_OUTSIDE}));
  EXPECT_EQ(selected, (std::vector<int16_t>{3, 3, 3}));
}

}  // namespace
