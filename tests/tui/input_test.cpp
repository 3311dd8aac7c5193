// Keyboard, mouse state and hot spots on the headless machine.
#include "tui/input.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/headless/headless.h"
#include "support/shot.h"
#include "platform/pc.h"
#include "tui/screen.h"

namespace {

using pc::headless::Session;
using pc::headless::Options;

// Lets the script run while the program polls the mouse driver.
void pump_mouse(Session& m) {
  uint16_t buttons = 0, x = 0, y = 0;
  // The status call is made so that the script advances; the values it returns are dropped. The
  // cap on the count ends the loop even when the script does not drain.
  for (int i = 0; i < 100000 && !m.script().empty(); ++i) pc::mouse_get_status(buttons, x, y);
  for (int i = 0; i < 4; ++i) pc::mouse_get_status(buttons, x, y);  // the release after a click
}

// A press or release as the driver reports it, at a cell of an 80-column screen.
void driver_event(uint16_t mask, int row, int column) {
  // Only a left press reports a held button. Cells become virtual pixels at 8 to a cell both ways,
  // so row 5, column 10 is sent as x = 80, y = 40.
  mouse_event_handler(mask, mask & pc::MOUSE_LEFT_DOWN ? 1 : 0, static_cast<uint16_t>(column * 8),
                      static_cast<uint16_t>(row * 8));
}

// Lets virtual time pass until the low word of the tick counter is target.
void wait_for_tick(uint16_t target) {
  // The date call is there only to make virtual time pass. The comparison is for equality on 16
  // bits, so the wait can run across the wrap, but the target must lie ahead: one just passed
  // comes round again only after nearly 65536 ticks.
  for (int i = 0; i < 100000 && static_cast<uint16_t>(pc::bios_ticks()) != target; ++i)
    pc::dos_get_date_time();
  // A fatal assertion leaves just this helper, not the test that called it, so DoubleClickByTicks
  // still needs its own check of press_tick.
  ASSERT_EQ(static_cast<uint16_t>(pc::bios_ticks()), target);
}

// The session exists before SetUp sets text mode and starts the mouse, so a test body can script
// clicks at once. If mouse_start fails, the fatal assertion keeps the body from running.
struct MouseFixture : ::testing::Test {
  Session m;
  void SetUp() override {
    set_text_mode();
    ASSERT_EQ(mouse_start(1), 1);
  }
};

// ---- Keyboard

TEST(Keyboard, AvailableLeavesTheKeyThenReadTakesIt) {
  Session m;
  m.script().key(KEY_F5);
  KeyCode k = 0;
  // A result of 0 means that no key has arrived yet, so this polls until the script delivers F5.
  // The same key must then be seen again, because only read_key removes it from the buffer.
  for (int i = 0; i < 100000 && k == 0; ++i) k = key_available();
  EXPECT_EQ(k, KEY_F5);
  EXPECT_EQ(key_available(), KEY_F5);
  EXPECT_EQ(read_key(), KEY_F5);
  uint16_t code = 0;
  EXPECT_FALSE(pc::keyboard_peek(code));
}

TEST(Keyboard, CtrlBreakNeverReachesTheCaller) {
  Session m;
  m.script().ctrl_break();
  for (int i = 0; i < 100000 && !m.script().empty(); ++i) EXPECT_EQ(key_available(), 0);
  EXPECT_EQ(key_available(), 0);
  uint16_t code = 0;
  EXPECT_FALSE(pc::keyboard_peek(code));  // the 0 code was taken out

  // read_key has to pass over the break and keep waiting; returning its 0 code would look like "no
  // key" to a caller.
  m.script().ctrl_break().key(KEY_ENTER);
  EXPECT_EQ(read_key(), KEY_ENTER);
}

TEST(Keyboard, FlushEmptiesTheBuffer) {
  Session m;
  m.script().type_ahead({0x1E61, 0x3062, KEY_F1, KEY_ENTER});
  // The flush is worth testing only once a key has arrived, so wait until the first one shows.
  for (int i = 0; i < 100000 && key_available() == 0; ++i) {
  }
  keyboard_flush();
  uint16_t code = 0;
  EXPECT_FALSE(pc::keyboard_peek(code));
}

TEST(Keyboard, WaitKeyOrClick) {
  Session m;
  set_text_mode();
  mouse_start(1);
  m.script().key(KEY_ESC);
  EXPECT_EQ(wait_key_or_click(), KEY_ESC);
  m.script().click(3, 4);
  // A click is reported as 0, which no key returns here. The call uses up the press by clearing
  // left_pressed, while the row and column stay readable for the caller.
  EXPECT_EQ(wait_key_or_click(), 0);
  EXPECT_EQ(mouse_state.left_pressed, 0);
  EXPECT_EQ(mouse_state.press_row, 3);
  EXPECT_EQ(mouse_state.press_column, 4);
}

// If the wait honoured the stale flag it would return 0 at once, and the scripted key would stay
// unread.
TEST(Keyboard, WaitKeyOrClickIgnoresAnEarlierClick) {
  Session m;
  set_text_mode();
  mouse_start(1);
  mouse_state.left_pressed = 1;  // a click nobody acted on
  m.script().key(KEY_SPACE);
  EXPECT_EQ(wait_key_or_click(), KEY_SPACE);
}

// ---- Mouse driver

TEST(Mouse, AbsentDriverLeavesEverythingOff) {
  // Without a driver, starting the mouse reports 0 and mouse_present stays 0, yet
  // wait_key_or_click must still work from the keyboard alone.
  Options o;
  o.mouse = false;
  Session m(o);
  set_text_mode();
  EXPECT_EQ(mouse_detect(), 0);
  EXPECT_EQ(mouse_start(1), 0);
  EXPECT_EQ(video_state()->mouse_present, 0);
  m.script().key(KEY_ENTER);
  EXPECT_EQ(wait_key_or_click(), KEY_ENTER);
}

TEST(Mouse, PresentDriverIsFoundAndStaysFound) {
  Session m;
  set_text_mode();
  EXPECT_EQ(mouse_start(1), 1);
  EXPECT_EQ(video_state()->mouse_present, 1);
  EXPECT_EQ(mouse_detect(), 1);
}

TEST(Mouse, CellsFromVirtualPixels) {
  Session m;
  video_detect();
  // At 80 columns a cell is 8 by 8 virtual pixels and fractions are dropped: x = 32 gives column
  // 4, y = 20 gives row 2.
  mouse_event_handler(pc::MOUSE_MOVED, 0, 32, 20);
  EXPECT_EQ(mouse_state.move_column, 4);
  EXPECT_EQ(mouse_state.move_row, 2);
  EXPECT_EQ(mouse_state.moved, 1);
  // The virtual width stays the same in 40 columns, so a cell is 16 wide and the same x = 32 now
  // falls in column 2.
  video_state()->columns = 40;
  mouse_event_handler(pc::MOUSE_MOVED, 0, 32, 20);
  EXPECT_EQ(mouse_state.move_column, 2);
  mouse_event_handler(pc::MOUSE_LEFT_DOWN, 1, 32, 20);
  EXPECT_EQ(mouse_state.moved, 0);  // an event without movement
}

// Press and release keep separate positions, and either event sets its own flag and clears the
// opposite one. The left and right buttons have their own sets of fields.
TEST(Mouse, PressAndReleaseFields) {
  Session m;
  video_detect();
  driver_event(pc::MOUSE_LEFT_DOWN, 7, 9);
  EXPECT_EQ(mouse_state.left_pressed, 1);
  EXPECT_EQ(mouse_state.left_released, 0);
  EXPECT_EQ(mouse_state.press_row, 7);
  EXPECT_EQ(mouse_state.press_column, 9);
  driver_event(pc::MOUSE_LEFT_UP, 8, 10);
  EXPECT_EQ(mouse_state.left_pressed, 0);
  EXPECT_EQ(mouse_state.left_released, 1);
  EXPECT_EQ(mouse_state.release_row, 8);
  EXPECT_EQ(mouse_state.release_column, 10);
  // Press and release in one event end released.
  driver_event(pc::MOUSE_LEFT_DOWN | pc::MOUSE_LEFT_UP, 1, 1);
  EXPECT_EQ(mouse_state.left_pressed, 0);
  EXPECT_EQ(mouse_state.left_released, 1);
  mouse_event_handler(pc::MOUSE_RIGHT_DOWN, 2, 16, 24);
  EXPECT_EQ(mouse_state.right_pressed, 1);
  EXPECT_EQ(mouse_state.right_press_row, 3);
  EXPECT_EQ(mouse_state.right_press_column, 2);
  mouse_event_handler(pc::MOUSE_RIGHT_UP, 0, 24, 24);
  EXPECT_EQ(mouse_state.right_pressed, 0);
  EXPECT_EQ(mouse_state.right_released, 1);
  EXPECT_EQ(mouse_state.right_release_column, 3);
}

// Two presses on one cell: a double click when at most 18 ticks lie between
// them, counted modulo 2^16 (the low word of the tick counter wraps about an
// hour after midnight) and including presses within the same tick.
TEST(Mouse, DoubleClickByTicks) {
  struct Case {
    const char* name;
    int hours, minutes, seconds;  // start of the virtual clock
    uint16_t first_tick;          // the tick of the first press
    uint16_t elapsed;             // ticks to the second press
    uint16_t double_click;
  };
  const Case cases[] = {
      {"same tick", 10, 30, 0, 0, 0, 1},
      {"ten ticks", 10, 30, 0, 0, 10, 1},
      {"eighteen ticks", 10, 30, 0, 0, 18, 1},
      {"nineteen ticks", 10, 30, 0, 0, 19, 0},
      {"same tick before the wrap", 0, 59, 58, 0xFFFF, 0, 1},
      {"across the wrap", 0, 59, 58, 0xFFFA, 10, 1},
      {"across the wrap, eighteen", 0, 59, 58, 0xFFF8, 18, 1},
      {"across the wrap, too slow", 0, 59, 58, 0xFFF8, 19, 0},
  };
  // The mouse state lives outside the Session, and the case before ended with a press on this very
  // cell. Without the resets that press could pair with the first one here.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen_state_reset();
    input_state_reset();
    Options o;
    // The wrap cases start at 0:59:58. At about 18.2 ticks a second that is near tick 65507, so
    // 0xFFF8 (65528) is roughly 21 ticks away and the wait stays short.
    o.hours = c.hours;
    o.minutes = c.minutes;
    o.seconds = c.seconds;
    Session m(o);
    video_detect();
    // A first_tick of 0 stands for "two ticks from now", which keeps the target ahead of the clock
    // whatever the start time.
    const uint16_t first = c.first_tick ? c.first_tick : static_cast<uint16_t>(pc::bios_ticks() + 2);
    wait_for_tick(first);
    driver_event(pc::MOUSE_LEFT_DOWN, 5, 10);
    driver_event(pc::MOUSE_LEFT_UP, 5, 10);
    ASSERT_EQ(mouse_state.press_tick, first);
    EXPECT_EQ(mouse_state.double_click, 0);
    // The cast wraps the sum as the counter does: 0xFFFA + 10 becomes 4.
    wait_for_tick(static_cast<uint16_t>(first + c.elapsed));
    driver_event(pc::MOUSE_LEFT_DOWN, 5, 10);
    EXPECT_EQ(mouse_state.double_click, c.double_click);
    EXPECT_EQ(mouse_state.press_tick, static_cast<uint16_t>(first + c.elapsed));
  }
}

TEST(Mouse, DoubleClickNeedsTheSameCellAndEndsWithMovement) {
  Session m;
  video_detect();
  driver_event(pc::MOUSE_LEFT_DOWN, 5, 10);
  driver_event(pc::MOUSE_LEFT_UP, 5, 10);
  // A press is compared with the press just before it. Column 11 after column 10 is a new first
  // press, and the next one on column 11 completes the pair.
  driver_event(pc::MOUSE_LEFT_DOWN, 5, 11);
  EXPECT_EQ(mouse_state.double_click, 0);
  driver_event(pc::MOUSE_LEFT_UP, 5, 11);
  driver_event(pc::MOUSE_LEFT_DOWN, 5, 11);
  EXPECT_EQ(mouse_state.double_click, 1);
  driver_event(pc::MOUSE_LEFT_UP, 5, 11);
  EXPECT_EQ(mouse_state.double_click, 1);
  // x = 96 is column 12, so the pointer has left the cell. The flag outlives the release but not a
  // movement.
  mouse_event_handler(pc::MOUSE_MOVED, 0, 96, 40);
  EXPECT_EQ(mouse_state.double_click, 0);
  driver_event(pc::MOUSE_LEFT_DOWN, 5, 11);
  mouse_event_handler(pc::MOUSE_RIGHT_DOWN, 2, 88, 40);
  EXPECT_EQ(mouse_state.double_click, 0);  // any press clears it
}

TEST_F(MouseFixture, ScriptedClicksMakeADoubleClick) {
  struct Case {
    uint32_t gap_ms;
    int second_row, second_column;
    uint16_t double_click;
  };
  // 300 ms is about 5 ticks, inside the limit of 18; 1500 ms is about 27, outside it. The third
  // case is fast enough but lands on another row.
  for (const Case c : {Case{300, 5, 10, 1}, Case{1500, 5, 10, 0}, Case{300, 6, 10, 0}}) {
    m.script().click(5, 10).wait_ms(c.gap_ms).click(c.second_row, c.second_column);
    EXPECT_EQ(wait_key_or_click(), 0);
    EXPECT_EQ(wait_key_or_click(), 0);
    EXPECT_EQ(mouse_state.double_click, c.double_click) << c.gap_ms << " ms";
    // The pause and the move separate this pair from the next, which starts on the same cell.
    // Pumping drains them before the next case is scripted.
    m.script().wait_ms(2000).move(20, 70);  // the next pair starts afresh
    pump_mouse(m);
  }
}

// ---- Hot spots

HotSpot spot_at(int16_t row, int16_t left, int16_t right, const char* text) {
  // FM_INIT must come first because it overwrites the record, including the position and text set
  // below. The result is an unframed spot one row high.
  HotSpot s;
  hot_spot(FM_INIT, &s);
  s.top = s.bottom = s.text_row = row;
  s.left = s.text_column = left;
  s.right = right;
  s.text = text;
  return s;
}

TEST(HotSpotMessages, InitAndReset) {
  Session m;
  HotSpot s;
  // The fields are filled with other values first, so the checks show that FM_INIT sets them. The
  // default key list ends with a 0 entry.
  s.attr = 5;
  s.focused = 1;
  s.last_key = KEY_F1;
  s.keys = nullptr;
  s.text = "x";
  EXPECT_EQ(hot_spot(FM_INIT, &s), 0);
  EXPECT_EQ(s.attr, DEFAULT_ATTR);
  EXPECT_EQ(s.focus_attr, DEFAULT_FOCUS_ATTR);
  EXPECT_EQ(s.keys, HOT_DEFAULT_KEYS);
  EXPECT_EQ(s.text, nullptr);
  EXPECT_EQ(s.focused, 0);
  EXPECT_EQ(s.framed, 0);
  EXPECT_EQ(s.top, 0);
  EXPECT_EQ(s.last_key, 0);
  const KeyCode expected[] = {KEY_ESC, KEY_PAD_ENTER, KEY_ENTER, KEY_TAB, KEY_SHIFT_TAB, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(HOT_DEFAULT_KEYS[i], expected[i]);

  s.focused = 1;
  s.last_key = KEY_ENTER;
  s.keys = nullptr;
  EXPECT_EQ(hot_spot(FM_RESET, &s), 0);
  EXPECT_EQ(s.focused, 0);
  EXPECT_EQ(s.last_key, 0);
  EXPECT_EQ(s.keys, HOT_DEFAULT_KEYS);
  EXPECT_EQ(hot_spot(42, &s), 0);
}

TEST(HotSpotMessages, HitTest) {
  struct Case {
    int row, column;
    int16_t result;
  };
  // Both edges belong to the spot: columns 14 and 21 hit, 13 and 22 miss. A hit also needs the
  // button to be down, so the same cell misses after the release.
  const Case cases[] = {{6, 14, FIELD_HIT},           {6, 21, FIELD_HIT},           {6, 22, FIELD_MOUSE_OUTSIDE},
                        {6, 13, FIELD_MOUSE_OUTSIDE}, {5, 14, FIELD_MOUSE_OUTSIDE}, {7, 18, FIELD_MOUSE_OUTSIDE}};
  Session m;
  video_detect();
  HotSpot s = spot_at(6, 14, 21, "item");
  for (const Case& c : cases) {
    driver_event(pc::MOUSE_LEFT_DOWN, c.row, c.column);
    EXPECT_EQ(hot_spot(FM_TEST, &s), c.result) << c.row << "," << c.column;
    driver_event(pc::MOUSE_LEFT_UP, c.row, c.column);
    EXPECT_EQ(hot_spot(FM_TEST, &s), FIELD_MOUSE_OUTSIDE) << "released";
  }
}

TEST(HotSpotMessages, DrawFramedByFocus) {
  Session m;
  set_text_mode();
  HotSpot s = spot_at(3, 10, 20, "Label");
  s.top = 2;
  s.bottom = 4;
  s.text_column = 12;
  s.framed = 1;
  s.attr = 0x1E;
  s.focus_attr = 0x4F;
  hot_spot(FM_DRAW, &s);
  EXPECT_EQ(shot(m).ch(2, 10), 0xDA);
  EXPECT_EQ(shot(m).attr(2, 10), 0x1E);
  EXPECT_EQ(shot(m).text(3, 12, 5), "Label");
  EXPECT_EQ(shot(m).attr(3, 12), 0x1E);
  // Focus changes both the frame characters and the colour. Column 16 holds the last letter of
  // "Label", which starts at column 12, so the text is seen to change colour too.
  s.focused = 1;
  hot_spot(FM_DRAW, &s);
  EXPECT_EQ(shot(m).ch(2, 10), 0xC9);
  EXPECT_EQ(shot(m).ch(4, 20), 0xBC);
  EXPECT_EQ(shot(m).attr(4, 20), 0x4F);
  EXPECT_EQ(shot(m).attr(3, 16), 0x4F);
}

TEST_F(MouseFixture, RunResults) {
  struct Case {
    const char* name;
    void (*script)(pc::headless::Script&);
    int16_t result;
    KeyCode last_key;
  };
  const Case cases[] = {
      {"Enter is accepted", [](pc::headless::Script& s) { s.key(KEY_ENTER); }, FIELD_KEY_ACCEPTED, KEY_ENTER},
      {"F5 is another key", [](pc::headless::Script& s) { s.key(KEY_F5); }, FIELD_KEY_OTHER, KEY_F5},
      {"click on it", [](pc::headless::Script& s) { s.click(6, 17); }, FIELD_CLICKED, 0},
      {"click beside it", [](pc::headless::Script& s) { s.click(6, 30); }, FIELD_MOUSE_OUTSIDE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HotSpot s = spot_at(6, 14, 21, "item");
    s.attr = 0x17;
    s.focus_attr = 0x71;
    // FM_RUN leaves a press set, unlike wait_key_or_click, so the flag is cleared before the next
    // case; otherwise the old click could end the new run.
    mouse_state.left_pressed = 0;
    c.script(m.script());
    EXPECT_EQ(hot_spot(FM_RUN, &s), c.result);
    EXPECT_EQ(s.last_key, c.last_key);
    EXPECT_EQ(s.focused, 1);
    EXPECT_EQ(shot(m).attr(6, 14), 0x71);
    EXPECT_EQ(shot(m).cursor_row, 6);
    EXPECT_EQ(shot(m).cursor_column, 16);
    if (c.result == FIELD_CLICKED || c.result == FIELD_MOUSE_OUTSIDE) {
      EXPECT_EQ(mouse_state.left_pressed, 1);  // left for the caller to clear
    }
    // This takes the click's release out of the script, so it cannot reach the next case.
    pump_mouse(m);
  }
}

}  // namespace
