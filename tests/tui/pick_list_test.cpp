// The pick list: scrolling by every key and mouse action, the scroll bars and
// their thumbs, marking, and what the cells show.
#include "tui/pick_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "field_session.h"
#include "platform/pc.h"
#include "tui/windows.h"

using pc::headless::Session;

namespace {

// The four colours differ, so the attribute of a cell tells which part of the list drew it. TRACK
// and THUMB are the characters in force after pick_list_state_reset.
constexpr int16_t ATTR = 0x17, BAR = 0x70, SCROLL = 0x1E, MARK = 0x4F;
constexpr uint8_t TRACK = 0xB0, THUMB = 0xDB;

// A list record with its lines.
struct List {
  // The items point into the strings of lines, and l points into items and marks. After
  // construction lines must not change, and a List must stay where it is, since a copy would still
  // point at the first one's data.
  std::vector<std::string> lines;
  std::vector<const char*> items;
  std::vector<uint8_t> marks;
  PickList l{};

  List(int count, int16_t top, int16_t left, int16_t bottom, int16_t right, int line_length = 0) {
    for (int i = 0; i < count; ++i) {
      // Long lines are filled by position: "Item 0" is 6 characters, so the filler starts with 'g'
      // (6 past 'a'). Neighbouring columns therefore differ, and a wrong shift shows in the text.
      std::string s = "Item " + std::to_string(i);
      while (static_cast<int>(s.size()) < line_length) s += static_cast<char>('a' + s.size() % 26);
      lines.push_back(s);
    }
    // The pointers are taken in a second loop because push_back may move the strings, and a short
    // string carries its characters with it. The null entry added afterwards ends the list; the
    // control has no other count to go by.
    for (const std::string& s : lines) items.push_back(s.c_str());
    items.push_back(nullptr);
    l.top = top;
    l.left = left;
    l.bottom = bottom;
    l.right = right;
  }
  // FM_INIT, then this list's geometry and colours (inside a run: FM_INIT reads the video state).
  void init() {
    // FM_INIT replaces the geometry with that of the whole screen, so it is saved and put back.
    // Anything else a test sets, such as a title or marks, has to follow init and come before
    // FM_DRAW.
    PickList geometry = l;
    pick_list(FM_INIT, &l);
    l.top = geometry.top;
    l.left = geometry.left;
    l.bottom = geometry.bottom;
    l.right = geometry.right;
    l.attr = ATTR;
    l.bar_attr = BAR;
    l.scroll_attr = SCROLL;
    l.mark_attr = MARK;
    l.items = items.data();
  }
  // init, then the frame, bars and lines.
  void show() {
    init();
    pick_list(FM_DRAW, &l);
  }
  void use_marks() {
    // There is one byte per item, 0 for unmarked. With marks set, SPACE, a double click and a drag
    // change these bytes.
    marks.assign(lines.size(), 0);
    l.marks = marks.data();
  }
};

// Shows the list on m and runs it once; the run's result.
int16_t show_and_run(Session& m, List& list) {
  // The result is captured by reference because the list calls have to happen inside the session's
  // run, while the checks come after it.
  int16_t result = 0;
  field_session::run(m, [&] {
    list.show();
    result = pick_list(FM_RUN, &list.l);
  });
  return result;
}

// The text of the visible line r.
std::string line(const Session& m, const PickList& l, int r) {
  return shot(m).text(l.top + 1 + r, l.left + 1, l.cols_visible);
}

// resize also cuts, so a text wider than the window is reduced to its visible part.
std::string padded(std::string s, int width) {
  s.resize(width, ' ');
  return s;
}

// Every visible line shows its item and the bar sits on the current one.
void expect_view(const Session& m, const List& list) {
  // Use this for lists without marks, as MARK is not among the colours expected. Rows past the
  // last item must be blank, and an empty list shows no bar although current is 0.
  const PickList& l = list.l;
  for (int r = 0; r < l.rows_visible; ++r) {
    // The top row shows item first, so row r shows first + r. The shift is limited to the line's
    // length because substr throws when it starts past the end.
    int i = l.first + r;
    std::string want =
        i < l.item_count ? list.lines[i].substr(std::min<size_t>(l.shift, list.lines[i].size())) : "";
    EXPECT_EQ(line(m, l, r), padded(want, l.cols_visible)) << "row " << r;
    EXPECT_EQ(shot(m).attr(l.top + 1 + r, l.left + 1), i == l.current && i < l.item_count ? BAR : ATTR)
        << "row " << r;
  }
}

// What one key must lead to: the run's result, the current item, and the item on the top visible
// row.
struct Step {
  KeyCode key;
  int16_t result, current, first;
};

// Ten items in five rows, one key per run.
TEST(PickList, KeysMoveCurrentAndView) {
  // Five rows of ten items keep first within 0 to 5. Down from item 4 scrolls by one. Page keys
  // count from first, not from current: PgUp at item 9 with 5 on top gives 5 - 5 = 0, and PgDn
  // from the start gives 0 + 5 = 5. Left and Right are refused because the items fit the width. F1
  // and SPACE are handed back as other keys, while ESC and TAB are in the list's accepted keys.
  const Step steps[] = {
      {KEY_DOWN, FIELD_MOVED, 1, 0},       {KEY_DOWN, FIELD_MOVED, 2, 0},
      {KEY_GREY_DOWN, FIELD_MOVED, 3, 0},  {KEY_DOWN, FIELD_MOVED, 4, 0},
      {KEY_DOWN, FIELD_MOVED, 5, 1},       {KEY_END, FIELD_MOVED, 9, 5},
      {KEY_DOWN, FIELD_AT_END, 9, 5},      {KEY_PGUP, FIELD_MOVED, 0, 0},
      {KEY_UP, FIELD_AT_START, 0, 0},      {KEY_PGDN, FIELD_MOVED, 5, 5},
      {KEY_PGDN, FIELD_MOVED, 9, 5},       {KEY_PGDN, FIELD_AT_END, 9, 5},
      {KEY_UP, FIELD_MOVED, 8, 5},         {KEY_GREY_PGUP, FIELD_MOVED, 0, 0},
      {KEY_CTRL_END, FIELD_MOVED, 9, 5},   {KEY_HOME, FIELD_MOVED, 0, 0},
      {KEY_HOME, FIELD_AT_START, 0, 0},    {KEY_GREY_CTRL_END, FIELD_MOVED, 9, 5},
      {KEY_GREY_UP, FIELD_MOVED, 8, 5},    {KEY_GREY_CTRL_HOME, FIELD_MOVED, 0, 0},
      {KEY_GREY_PGDN, FIELD_MOVED, 5, 5},  {KEY_GREY_END, FIELD_MOVED, 9, 5},
      {KEY_CTRL_HOME, FIELD_MOVED, 0, 0},  {KEY_GREY_HOME, FIELD_AT_START, 0, 0},
      {KEY_LEFT, FIELD_AT_START, 0, 0},    {KEY_RIGHT, FIELD_AT_END, 0, 0},
      {KEY_F1, FIELD_KEY_OTHER, 0, 0},     {KEY_SPACE, FIELD_KEY_OTHER, 0, 0},
      {KEY_ESC, FIELD_KEY_ACCEPTED, 0, 0}, {KEY_TAB, FIELD_KEY_ACCEPTED, 0, 0},
  };
  Session m;
  for (const Step& s : steps) m.script().key(s.key);
  List list(10, 2, 10, 8, 29);
  field_session::run(m, [&] {
    list.show();
    for (const Step& s : steps) {
      SCOPED_TRACE(testing::Message() << "key " << std::hex << s.key << " to " << std::dec << s.current);
      EXPECT_EQ(pick_list(FM_RUN, &list.l), s.result);
      EXPECT_EQ(list.l.current, s.current);
      EXPECT_EQ(list.l.first, s.first);
      // last_key is compared only where the key is handed to the caller; moves are handled by the
      // list itself.
      if (s.result == FIELD_KEY_OTHER || s.result == FIELD_KEY_ACCEPTED) {
        EXPECT_EQ(list.l.last_key, s.key);
      }
      expect_view(m, list);
      EXPECT_EQ(shot(m).cursor_row, list.l.top + 1 + list.l.current - list.l.first);
    }
  });
}

TEST(PickList, FrameTitleAndNoBarsWhenAllLinesFit) {
  Session m;
  List list(5, 2, 10, 8, 29);
  const Shot shown = field_session::run(m, [&] {
    list.init();
    list.l.title = "Help";
    list.l.title_attr = 0x1B;
    pick_list(FM_DRAW, &list.l);
  });
  // The sizes follow from the frame: 8 - 2 - 1 = 5 rows and 29 - 10 - 1 = 18 columns. "Help"
  // leaves 14 of the 18 columns, 7 on each side, so the title starts at column 10 + 1 + 7 = 18 and
  // column 17 still has the frame's colour.
  EXPECT_EQ(list.l.item_count, 5);
  EXPECT_EQ(list.l.rows_visible, 5);
  EXPECT_EQ(list.l.cols_visible, 18);
  EXPECT_EQ(list.l.vbar, 0);
  EXPECT_EQ(list.l.hbar, 0);
  EXPECT_EQ(shown.text(2, 10, 20), "┌───────Help───────┐");
  EXPECT_EQ(shown.attr(2, 18), 0x1B);
  EXPECT_EQ(shown.attr(2, 17), ATTR);
  for (int row = 3; row <= 7; ++row) {
    EXPECT_EQ(shown.text(row, 10, 1), "│");
    EXPECT_EQ(shown.text(row, 29, 1), "│");
  }
  EXPECT_EQ(shown.text(8, 10, 20), "└──────────────────┘");
  EXPECT_EQ(shown.text(3, 11, 18), padded("Item 0", 18));
  EXPECT_EQ(shown.attr(3, 11), BAR);
  EXPECT_EQ(shown.attr(4, 11), ATTR);
  EXPECT_EQ(shown.ch(9, 10), ' ');  // nothing below the frame
}

TEST(PickList, OneLineTooManyGivesTheVerticalBar) {
  Session m;
  List list(6, 2, 10, 8, 29);
  const Shot shown = field_session::run(m, [&] { list.show(); });
  // Six items in five rows need the bar. It replaces the right border between the corners: arrows
  // on rows 3 and 7, and a track of 5 - 2 = 3 cells between them. vthumb is a screen row, not an
  // offset, so item 0 gives 4.
  EXPECT_EQ(list.l.vbar, 1);
  EXPECT_EQ(list.l.hbar, 0);
  EXPECT_EQ(shown.ch(3, 29), 0x18);
  EXPECT_EQ(shown.ch(7, 29), 0x19);
  EXPECT_EQ(shown.ch(4, 29), THUMB);
  EXPECT_EQ(shown.ch(5, 29), TRACK);
  EXPECT_EQ(shown.ch(6, 29), TRACK);
  for (int row = 3; row <= 7; ++row) EXPECT_EQ(shown.attr(row, 29), SCROLL) << row;
  EXPECT_EQ(list.l.vthumb, 4);
}

TEST(PickList, LongLinesGiveTheHorizontalBarAndShift) {
  Session m;
  m.script().key(KEY_RIGHT).key(KEY_GREY_RIGHT).key(KEY_LEFT);
  List list(3, 2, 10, 8, 29, 40);
  std::vector<int16_t> results, thumbs;
  const Shot shown = field_session::run(m, [&] {
    list.show();
    // The first entry is the thumb before any key. The shift then goes 1, 2, 1 with a range of 40
    // - 18 = 22: 16 * 1 / 22 is 0 and keeps column 12, and 16 * 2 / 22 is 1 and gives column 13. A
    // shift can thus succeed without moving the thumb.
    thumbs.push_back(list.l.hthumb);
    for (int i = 0; i < 3; ++i) {
      results.push_back(pick_list(FM_RUN, &list.l));
      thumbs.push_back(list.l.hthumb);
    }
    expect_view(m, list);
  });
  EXPECT_EQ(list.l.hbar, 1);
  EXPECT_EQ(list.l.vbar, 0);
  EXPECT_EQ(list.l.longest, 40);
  EXPECT_EQ(results, (std::vector<int16_t>{FIELD_MOVED, FIELD_MOVED, FIELD_MOVED}));
  EXPECT_EQ(list.l.shift, 1);
  EXPECT_EQ(shown.ch(8, 11), 0x1B);
  EXPECT_EQ(shown.ch(8, 28), 0x1A);
  // Thumb column = (cols - 2) * shift / (longest - cols) + left + 2.
  EXPECT_EQ(thumbs, (std::vector<int16_t>{12, 12, 13, 12}));
  EXPECT_EQ(shown.ch(8, 12), THUMB);
  EXPECT_EQ(shown.ch(8, 13), TRACK);
}

TEST(PickList, ShiftRightStopsAtTheLongestLine) {
  Session m;
  m.script().key(KEY_RIGHT).key(KEY_RIGHT).key(KEY_RIGHT);
  List list(2, 2, 10, 8, 29, 20);  // 20 characters in 18 columns
  std::vector<int16_t> results;
  field_session::run(m, [&] {
    list.show();
    for (int i = 0; i < 3; ++i) results.push_back(pick_list(FM_RUN, &list.l));
  });
  // The largest shift is 20 - 18 = 2, so the third key is refused and the shift stays.
  EXPECT_EQ(results, (std::vector<int16_t>{FIELD_MOVED, FIELD_MOVED, FIELD_AT_END}));
  EXPECT_EQ(list.l.shift, 2);
}

TEST(PickList, SelectRefusesNegativeAndPastTheEnd) {
  Session m;
  List list(10, 2, 10, 8, 29);
  std::vector<int16_t> results;
  field_session::run(m, [&] {
    list.show();
    // Valid indexes are 0 to 9, so -1 and the count itself are refused. Item 7 scrolls until it is
    // on the bottom row: 7 - 5 + 1 = 3. Going back to item 1 ends with first at 0, not with item 1
    // on the top row.
    results.push_back(pick_list(PL_SELECT, &list.l, -1));
    results.push_back(pick_list(PL_SELECT, &list.l, 10));
    results.push_back(pick_list(PL_SELECT, &list.l, 7));
    results.push_back(list.l.first);
    results.push_back(pick_list(PL_SELECT, &list.l, 1));
    results.push_back(list.l.first);
  });
  EXPECT_EQ(results, (std::vector<int16_t>{PL_BAD_INDEX, PL_BAD_INDEX, FIELD_MOVED, 3, FIELD_MOVED, 0}));
  EXPECT_EQ(list.l.current, 1);
}

TEST(PickList, ClickOnALineSelectsItBelowTheLastSelectsTheLast) {
  Session m;
  // Row 3 is the first line, so row 4 is item 1. Row 7 would be item 4, past the last of three,
  // and item 2 is taken instead. The list clears left_pressed itself.
  m.script().click(4, 15).click(7, 15);
  List list(3, 2, 10, 8, 29);
  std::vector<int16_t> results, currents;
  field_session::run(m, [&] {
    list.show();
    for (int i = 0; i < 2; ++i) {
      results.push_back(pick_list(FM_RUN, &list.l));
      currents.push_back(list.l.current);
    }
    expect_view(m, list);
  });
  EXPECT_EQ(results, (std::vector<int16_t>{PL_MOUSE_MOVED, PL_MOUSE_MOVED}));
  EXPECT_EQ(currents, (std::vector<int16_t>{1, 2}));
  EXPECT_EQ(mouse_state.left_pressed, 0);
}

TEST(PickList, ClickOutsideEndsTheRunClickOnTopBorderIsIgnored) {
  Session m;
  // The border click does not end the first run, which goes on waiting and returns for the Down
  // key. The second run then gets the click outside.
  m.script().click(2, 15).key(KEY_DOWN).click(12, 40);
  List list(10, 2, 10, 8, 29);
  std::vector<int16_t> results;
  field_session::run(m, [&] {
    list.show();
    results.push_back(pick_list(FM_RUN, &list.l));
    results.push_back(pick_list(FM_RUN, &list.l));
    results.push_back(pick_list(FM_TEST, &list.l));
  });
  EXPECT_EQ(results, (std::vector<int16_t>{FIELD_MOVED, FIELD_MOUSE_OUTSIDE, FIELD_MOUSE_OUTSIDE}));
  EXPECT_EQ(list.l.current, 1);
}

TEST(PickList, DoubleClickIsClickedWithoutMarksFlipsMarkWithMarks) {
  for (bool with_marks : {false, true}) {
    Session m;
    // Row 5 is item 2. The first click selects it; the second comes 100 ms later on the same cell,
    // about 2 ticks, and so counts as a double click.
    m.script().click(5, 15).wait_ms(100).click(5, 15);
    List list(10, 2, 10, 8, 29);
    std::vector<int16_t> results;
    const Shot shown = field_session::run(m, [&] {
      list.init();
      if (with_marks) list.use_marks();
      pick_list(FM_DRAW, &list.l);
      results.push_back(pick_list(FM_RUN, &list.l));
      results.push_back(pick_list(FM_RUN, &list.l));
    });
    EXPECT_EQ(list.l.current, 2);
    if (with_marks) {
      EXPECT_EQ(results, (std::vector<int16_t>{PL_MOUSE_MOVED, PL_MOUSE_MOVED}));
      // With marks the double click flips the byte and the run reports a mouse move, not
      // FIELD_CLICKED. Item 2 is also the current one, so its colour shows that MARK takes
      // precedence over BAR.
      EXPECT_EQ(list.marks[2], 1);
      EXPECT_EQ(shown.attr(5, 11), MARK);
    } else {
      EXPECT_EQ(results, (std::vector<int16_t>{PL_MOUSE_MOVED, FIELD_CLICKED}));
    }
  }
}

TEST(PickList, SpaceFlipsTheMarkAndDragMarks) {
  Session m;
  m.script().key(KEY_SPACE);
  m.script().press(4, 15).move(5, 15).move(6, 15).release(6, 15);
  List list(10, 2, 10, 8, 29);
  std::vector<int16_t> results;
  std::vector<KeyCode> keys;
  const Shot shown = field_session::run(m, [&] {
    list.init();
    list.use_marks();
    pick_list(FM_DRAW, &list.l);
    for (int i = 0; i < 2; ++i) {
      results.push_back(pick_list(FM_RUN, &list.l));
      keys.push_back(list.l.last_key);
    }
  });
  // SPACE flips the mark but is still reported as another key, just as in a list without marks.
  // The whole drag, from press to release, is a single run, and last_key is 0 after it.
  EXPECT_EQ(results, (std::vector<int16_t>{FIELD_KEY_OTHER, PL_MARKED}));
  EXPECT_EQ(keys, (std::vector<KeyCode>{KEY_SPACE, 0}));
  // SPACE marked item 0; the drag from item 1 over item 2 to item 3 marked
  // the items it left.
  EXPECT_EQ(list.marks, (std::vector<uint8_t>{1, 1, 1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(list.l.current, 3);
  EXPECT_EQ(shown.attr(3, 11), MARK);
  EXPECT_EQ(shown.attr(6, 11), BAR);
}

// Holding the button on the down arrow moves one item every 15 hundredths
// until the release.
TEST(PickList, HeldArrowRepeatsUntilRelease) {
  Session m;
  m.script().press(7, 29).wait_ms(1000).release(7, 29);
  List list(20, 2, 10, 8, 29);
  int16_t result = show_and_run(m, list);
  EXPECT_EQ(result, PL_MOUSE_MOVED);
  // The press moves once and 1000 / 150 gives about 6 repeats, so about 7 moves are expected. The
  // range allows for the coarse steps of the clock.
  EXPECT_GE(list.l.current, 5);
  EXPECT_LE(list.l.current, 8);
  EXPECT_EQ(mouse_state.left_pressed, 0);
  expect_view(m, list);
}

TEST(PickList, QuickClickOnArrowMovesOnce) {
  Session m;
  // Row 7 is the down arrow and row 3 the up arrow. Both clicks are released before a repeat is
  // due, so each moves one item and the list ends where it began.
  m.script().click(7, 29).click(3, 29);
  List list(20, 2, 10, 8, 29);
  std::vector<int16_t> currents;
  field_session::run(m, [&] {
    list.show();
    pick_list(FM_RUN, &list.l);
    currents.push_back(list.l.current);
    pick_list(FM_RUN, &list.l);
    currents.push_back(list.l.current);
  });
  EXPECT_EQ(currents, (std::vector<int16_t>{1, 0}));
}

// Held on the track below the thumb, the list pages down until the thumb
// has reached the pressed row.
TEST(PickList, HeldTrackPagesUntilTheThumbReachesThePress) {
  Session m;
  m.script().press(10, 29).wait_ms(3000).release(10, 29);
  List list(40, 2, 10, 14, 29);  // 11 rows, track rows 4-12
  const Shot shown = field_session::run(m, [&] {
    list.show();
    pick_list(FM_RUN, &list.l);
  });
  // Paging goes from 0 to 11 to 22, with the thumb on 9 * 11 / 40 + 4 = 6 and then 9 * 22 / 40 + 4
  // = 8, still above row 10. The list ends on its last item, 39, where the thumb is on 9 * 39 / 40
  // + 4 = 12, past the pressed row.
  EXPECT_EQ(list.l.current, 39);
  EXPECT_EQ(list.l.vthumb, 12);
  EXPECT_EQ(shown.ch(12, 29), THUMB);
  EXPECT_EQ(shown.ch(4, 29), TRACK);
  expect_view(m, list);
}

TEST(PickList, HeldTrackLeftPagesLeft) {
  Session m;
  m.script().key(KEY_END);
  m.script().click(8, 11).click(8, 14);
  List list(3, 2, 10, 8, 29, 60);
  std::vector<int16_t> shifts;
  field_session::run(m, [&] {
    list.show();
    // The shift is set by hand, so the lines are drawn again to match it.
    list.l.shift = 40;
    pick_list(PL_DRAW_ITEMS, &list.l);
    pick_list(FM_RUN, &list.l);  // End: the last item
    pick_list(FM_RUN, &list.l);  // the left arrow
    shifts.push_back(list.l.shift);
    pick_list(FM_RUN, &list.l);  // the track left of the thumb
    shifts.push_back(list.l.shift);
  });
  // The arrow takes one column off 40. At shift 39 the thumb is at 16 * 39 / 42 + 12 = 26, so the
  // click at column 14 is to its left and takes off one page of 18 columns: 39 - 18 = 21.
  EXPECT_EQ(shifts, (std::vector<int16_t>{39, 21}));
}

// Dragging the vertical thumb: the thumb follows the pointer and they end together.
TEST(PickList, VerticalThumbDragFollowsThePointer) {
  Session m;
  // With item 0 current the thumb is on row 4, so the press takes hold of it. The result comes
  // from one run that lasts until the release.
  m.script().press(4, 29).move(7, 29).move(9, 29).release(9, 29);
  List list(100, 2, 10, 14, 29);  // 11 rows, track rows 4-12
  int16_t result = show_and_run(m, list);
  EXPECT_EQ(result, PL_MOUSE_MOVED);
  EXPECT_EQ(list.l.vthumb, 9);
  EXPECT_EQ(shot(m).ch(9, 29), THUMB);
  EXPECT_EQ(shot(m).ch(4, 29), TRACK);
  // Row 9 = 9 * current / 100 + 4: current lies in 56 ... 66.
  EXPECT_GE(list.l.current, 56);
  EXPECT_LE(list.l.current, 66);
  expect_view(m, list);
}

// A press on the thumb without a move leaves the view alone, wherever the
// pointer was last dragged to.
TEST(PickList, PressOnThumbWithoutMoveMovesNothing) {
  Session m;
  // Home brings the thumb back to row 4, under the second press, while the last drag ended on row
  // 9. The third run therefore returns 0: a hold without a move is no move.
  m.script().press(4, 29).move(9, 29).release(9, 29).key(KEY_HOME);
  m.script().press(4, 29).wait_ms(200).release(4, 29);
  List list(100, 2, 10, 14, 29);
  std::vector<int16_t> results;
  field_session::run(m, [&] {
    list.show();
    for (int i = 0; i < 3; ++i) results.push_back(pick_list(FM_RUN, &list.l));
  });
  EXPECT_EQ(results, (std::vector<int16_t>{PL_MOUSE_MOVED, FIELD_MOVED, 0}));
  EXPECT_EQ(list.l.current, 0);
  EXPECT_EQ(list.l.vthumb, 4);
}

// Dragging the horizontal thumb shifts enough columns that the thumb moves
// with the pointer, and the pointer is put back on the thumb.
TEST(PickList, HorizontalThumbDragMovesEveryStep) {
  struct {
    std::vector<int> columns;  // where the pointer moves to
    int16_t thumb, shift;
  } cases[] = {
      {{20}, 20, 41},              // one long move
      {{13, 14, 15, 16}, 16, 21},  // column by column
      {{20, 15}, 15, 20},          // there and back
      {{27}, 27, 77},              // the right end of the track
      {{29}, 27, 77},              // past the track
  };
  for (const auto& c : cases) {
    Session m;
    m.script().press(8, 12);
    for (int col : c.columns) m.script().move(8, col);
    m.script().release(8, c.columns.back());
    List list(3, 2, 10, 8, 29, 100);  // 18 columns of 100: range 82, track 16 cells
    uint16_t buttons = 0, x = 0, y = 0;
    const Shot shown = field_session::run(m, [&] {
      list.init();
      pick_list(FM_DRAW, &list.l);
      pick_list(FM_RUN, &list.l);
      // The pointer is read inside the run, while the session's mouse is still in use.
      pc::mouse_get_status(buttons, x, y);
    });
    SCOPED_TRACE(testing::Message() << "to column " << c.columns.back());
    EXPECT_EQ(list.l.hthumb, c.thumb);
    EXPECT_EQ(list.l.shift, c.shift);
    EXPECT_EQ(shown.ch(8, c.thumb), THUMB);
    // The other track cells are checked too, so a thumb left behind at an earlier column is
    // noticed.
    for (int col = 12; col <= 27; ++col) {
      if (col != c.thumb) {
        EXPECT_EQ(shown.ch(8, col), TRACK) << col;
      }
    }
    // x is in virtual pixels, 8 to a column. Past the track the thumb stops at 27, so the pointer
    // is not compared there.
    if (c.columns.back() <= 27) {
      EXPECT_EQ(x / 8, c.thumb);
    }
    expect_view(m, list);
  }
}

// A list far longer than its window: thumb rows are computed without overflow.
TEST(PickList, VeryLongListThumbAtTheEnd) {
  Session m;
  m.script().key(KEY_END).key(KEY_PGUP);
  // Products such as 21 * 4999 = 104979 do not fit in 16 bits, so this length shows whether the
  // thumb is computed in a wider type.
  List list(5000, 0, 0, 24, 40);  // 23 rows
  std::vector<int16_t> thumbs;
  field_session::run(m, [&] {
    list.show();
    pick_list(FM_RUN, &list.l);
    thumbs.push_back(list.l.vthumb);
    pick_list(FM_RUN, &list.l);
    thumbs.push_back(list.l.vthumb);
  });
  // End puts 5000 - 23 = 4977 on the top row, and PgUp counts one page back from there, not from
  // item 4999.
  EXPECT_EQ(list.l.current, 4977 - 23);
  // (23 - 2) * 4999 / 5000 + 2 = 22; after PgUp 21 * 4954 / 5000 + 2 = 22.
  EXPECT_EQ(thumbs, (std::vector<int16_t>{22, 22}));
  expect_view(m, list);
}

TEST(PickList, EmptyListDrawsBlankAndRefusesEveryMove) {
  Session m;
  const KeyCode keys[] = {KEY_DOWN, KEY_END, KEY_PGDN, KEY_UP, KEY_HOME, KEY_PGUP, KEY_RIGHT};
  for (KeyCode k : keys) m.script().key(k);
  m.script().click(5, 15).key(KEY_ESC);
  List list(0, 2, 10, 8, 29);
  std::vector<int16_t> results;
  const Shot shown = field_session::run(m, [&] {
    list.show();
    for (size_t i = 0; i < std::size(keys); ++i) results.push_back(pick_list(FM_RUN, &list.l));
    // The click has a run of its own, whose result is not kept. The run after it gets ESC.
    pick_list(FM_RUN, &list.l);  // the click, then ESC
    results.push_back(pick_list(FM_RUN, &list.l));
    results.push_back(pick_list(PL_SELECT, &list.l, 0));
  });
  EXPECT_EQ(results,
            (std::vector<int16_t>{FIELD_AT_END, FIELD_AT_END, FIELD_AT_END, FIELD_AT_START, FIELD_AT_START,
                                  FIELD_AT_START, FIELD_AT_END, FIELD_KEY_ACCEPTED, PL_BAD_INDEX}));
  EXPECT_EQ(list.l.current, 0);
  // With no items no line is current, so the first row must have the plain colour and not the
  // bar's. Index 0 is refused for the same reason.
  for (int row = 3; row <= 7; ++row) EXPECT_EQ(shown.text(row, 11, 18), std::string(18, ' '));
  EXPECT_EQ(shown.attr(3, 11), ATTR);
}

TEST(PickList, NoItemsPointer) {
  Session m;
  PickList l{};
  std::vector<int16_t> results;
  field_session::run(m, [&] {
    // items stays null on this zeroed record. No key is scripted, so FM_RUN has to return at once
    // and not wait for input. FM_INIT sets the area to the whole screen, 25 by 80.
    pick_list(FM_INIT, &l);
    results.push_back(pick_list(FM_DRAW, &l));
    results.push_back(pick_list(FM_RUN, &l));
    results.push_back(pick_list(PL_DRAW_FRAME, &l));
  });
  EXPECT_EQ(results, (std::vector<int16_t>{PL_NO_ITEMS, PL_NO_ITEMS, PL_NO_ITEMS}));
  EXPECT_EQ(l.bottom, 24);
  EXPECT_EQ(l.right, 79);
  EXPECT_EQ(l.frame_style, 1);
  EXPECT_EQ(l.keys, LIST_DEFAULT_KEYS);
}

// Lists too small for their scroll bars: a bar only where three cells are
// free for it, nothing drawn outside the frame, and the keys still move
// through the items.
TEST(PickList, TooSmallForBarsDrawsInsideItsFrame) {
  // The shapes leave 1, 2, 0, 3, 3 and 0 rows and 9, 9, 9, 1, 0 and 0 columns inside the frame.
  // Three cells are the least a bar can use: two arrows and one cell for the thumb.
  struct {
    int16_t top, left, bottom, right;
  } shapes[] = {{5, 10, 7, 20}, {5, 10, 8, 20}, {5, 10, 6, 20},
                {5, 10, 9, 12}, {5, 10, 9, 11}, {5, 10, 6, 11}};
  for (const auto& s : shapes) {
    Session m;
    m.script().key(KEY_DOWN).key(KEY_END).key(KEY_RIGHT);
    List list(6, s.top, s.left, s.bottom, s.right, 30);
    std::vector<uint8_t> before, after;
    field_session::run(m, [&] {
      before = shot(m).cells;
      list.init();
      pick_list(FM_DRAW, &list.l);
      for (int i = 0; i < 3; ++i) pick_list(FM_RUN, &list.l);
      after = shot(m).cells;
    });
    SCOPED_TRACE(testing::Message() << s.top << "," << s.left << "-" << s.bottom << "," << s.right);
    EXPECT_EQ(list.l.vbar, list.l.rows_visible >= 3 ? 1 : 0);
    EXPECT_EQ(list.l.hbar, list.l.cols_visible >= 3 ? 1 : 0);
    EXPECT_EQ(list.l.current, 5);
    for (int row = 0; row < 25; ++row)
      for (int col = 0; col < 80; ++col) {
        bool inside = row >= s.top && row <= s.bottom && col >= s.left && col <= s.right;
        // A cell is two bytes, the character and then its attribute, so row 5, column 10 is at (5
        // * 80 + 10) * 2 = 820. The fatal assertions stop at the first differing cell.
        size_t at = (row * 80 + col) * 2;
        if (!inside) {
          ASSERT_EQ(after[at], before[at]) << row << "," << col;
          ASSERT_EQ(after[at + 1], before[at + 1]) << row << "," << col;
        }
      }
  }
}

TEST(PickList, ScrollCharactersCanBeChangedAndPutBack) {
  Session m;
  List list(20, 2, 10, 8, 29);
  std::vector<uint8_t> seen;
  field_session::run(m, [&] {
    list.init();
    // The track character comes first, then the thumb. They are shared by the lists and not kept
    // in the record: after the reset the same record, drawn again, shows the default characters.
    pick_list(PL_SCROLL_CHARS, &list.l, 0xB1, 0xFE);
    pick_list(FM_DRAW, &list.l);
    seen = {shot(m).ch(4, 29), shot(m).ch(5, 29)};
    pick_list_state_reset();
    pick_list(FM_DRAW, &list.l);
    seen.push_back(shot(m).ch(4, 29));
    seen.push_back(shot(m).ch(5, 29));
  });
  EXPECT_EQ(seen, (std::vector<uint8_t>{0xFE, 0xB1, THUMB, TRACK}));
}

// The help viewer's use: save the screen, show the list in a window, run it
// until ESC, and restore every cell.
TEST(PickList, ScreenRestoredAfterClose) {
  Session m;
  m.script().key(KEY_DOWN).key(KEY_END).key(KEY_ESC);
  List list(30, 6, 13, 16, 65, 70);
  std::vector<uint8_t> before, shown, after;
  field_session::run(m, [&] {
    // The colour changes from row to row, so cells restored to the wrong row or without their
    // attribute would show up.
    for (int row = 0; row < 25; ++row)
      screen_write_field(static_cast<int16_t>(0x10 + row % 7), static_cast<int16_t>(row), 0, 80,
                         "The quick brown fox jumps over the lazy dog. 0123456789 The quick brown fox!");
    before = shot(m).cells;
    // The size must match the saved area: rows 6 to 16 are 11 and columns 13 to 65 are 53.
    static uint8_t buffer[save_buffer_size(11, 53)];
    uint8_t state = SAVE_ONLY;
    screen_save_area(0x07, 6, 13, 16, 65, &state, buffer);
    list.show();
    while (pick_list(FM_RUN, &list.l) != FIELD_KEY_ACCEPTED) {
    }
    shown = shot(m).cells;
    // The same call now puts the cells back, so state and buffer must be left alone between the
    // two calls.
    screen_save_area(0x07, 6, 13, 16, 65, &state, buffer);
    after = shot(m).cells;
  });
  // This makes sure the list did change the screen; otherwise the comparison below would prove
  // nothing.
  EXPECT_NE(shown, before);
  EXPECT_EQ(after, before);
}

}  // namespace
