// Keyboard through the BIOS, the mouse through its driver's event handler,
// and hot spots.
#include "tui/input.h"

#include "platform/load_state.h"
#include "platform/pc.h"
#include "tui/screen.h"

MouseState mouse_state;

const KeyCode HOT_DEFAULT_KEYS[] = {KEY_ESC, KEY_PAD_ENTER, KEY_ENTER, KEY_TAB, KEY_SHIFT_TAB, 0};

// ---- Keyboard ------------------------------------------------------------------

KeyCode key_available() {
  uint16_t code = 0;
  if (!pc::keyboard_peek(code)) return 0;
  if (code == 0) {  // Ctrl-Break leaves a 0 code: drop it
    // The 0 is taken out because, left in front, it would hide the keys behind it from each later
    // peek.
    pc::keyboard_read();
    return 0;
  }
  return code;
}

KeyCode read_key() {
  for (;;) {
    const uint16_t code = pc::keyboard_read();
    if (code != 0) return code;
  }
}

void keyboard_flush() {
  while (key_available() != 0) pc::keyboard_read();
}

KeyCode wait_key_or_click() {
  // Old presses and keys are dropped first, so that an event from before the call does not end the
  // wait.
  mouse_state.left_pressed = 0;
  keyboard_flush();
  KeyCode key = 0;
  // The press is tested before each poll: the next poll may deliver the release.
  for (;;) {
    if (mouse_state.left_pressed != 0) break;
    if (key_available() != 0) {
      key = read_key();
      break;
    }
  }
  mouse_state.left_pressed = 0;
  return key;
}

// ---- Mouse ---------------------------------------------------------------------

namespace {

bool mouse_on() { return video_state()->mouse_present != 0; }

// Every field but press_tick back to 0.
void clear_mouse_state() {
  MouseState& m = mouse_state;
  m.press_column = 0;
  m.press_row = 0;
  m.release_column = 0;
  m.release_row = 0;
  m.right_press_column = 0;
  m.right_press_row = 0;
  m.right_release_column = 0;
  m.right_release_row = 0;
  m.left_pressed = 0;
  m.right_pressed = 0;
  m.left_released = 0;
  m.right_released = 0;
  m.moved = 0;
  m.move_column = 0;
  m.move_row = 0;
  m.double_click = 0;
}

}  // namespace

int16_t mouse_detect() {
  const pc::InterruptHandler vector = pc::dos_get_vector(pc::INT_MOUSE);
  // A null vector or one pointing at the bare iret routine means that no driver is there.
  if (vector != nullptr && vector != &pc::iret) video_state()->mouse_present = 1;
  return static_cast<int16_t>(video_state()->mouse_present);
}

int16_t mouse_start(int16_t show) {
  if (mouse_detect() == 0) return 0;
  // With no place in the exit list nothing would remove the handler at exit, so none is installed;
  // the answer is still 1, since the driver exists.
  if (pc::exit_register(mouse_reset) < 0) return 1;
  // Before the install, since a driver reset removes the handler.
  mouse_reset();
  mouse_install_handler();
  if (show != 0) mouse_show();
  return 1;
}

void mouse_reset() {
  if (mouse_on()) pc::mouse_reset();
}

void mouse_install_handler() {
  if (!mouse_on()) return;
  // The event handler needs the column count to scale x.
  if (video_state()->segment == 0) video_detect();
  clear_mouse_state();
  pc::mouse_set_handler(pc::MOUSE_MOVED | pc::MOUSE_LEFT_DOWN | pc::MOUSE_LEFT_UP |
                            pc::MOUSE_RIGHT_DOWN | pc::MOUSE_RIGHT_UP,
                        mouse_event_handler);
}

void mouse_hide() {
  if (mouse_on()) pc::mouse_hide();
}

void mouse_show() {
  if (mouse_on()) pc::mouse_show();
}

void mouse_move_pointer(int16_t column, int16_t row) {
  if (!mouse_on()) return;
  // A cell is 8 virtual pixels high, and 8 wide on an 80-column screen but 16 wide otherwise:
  // column 10 becomes 80 or 160. The shifts in mouse_event_handler are the inverse.
  const uint16_t scale = video_state()->columns == 80 ? 8 : 16;
  pc::mouse_set_position(static_cast<uint16_t>(column * scale), static_cast<uint16_t>(row * 8));
}

uint16_t mouse_poll() {
  if (!mouse_on()) return 0;
  uint16_t buttons = 0, x = 0, y = 0;
  pc::mouse_get_status(buttons, x, y);
  return buttons;
}

void mouse_event_handler(uint16_t mask, uint16_t buttons, uint16_t x, uint16_t y) {
  (void)buttons;
  MouseState& m = mouse_state;
  const uint16_t row = y >> 3;
  const uint16_t column = video_state()->columns == 80 ? x >> 3 : x >> 4;

  // moved tells of the latest event alone, so a button event without motion clears it; the marking
  // drag in the pick list waits on it.
  if (mask & pc::MOUSE_MOVED) {
    m.moved = 1;
    m.double_click = 0;
    m.move_column = column;
    m.move_row = row;
  } else {
    m.moved = 0;
  }
  if (mask & pc::MOUSE_LEFT_DOWN) {
    m.double_click = 0;
    m.left_pressed = 1;
    m.left_released = 0;
    const uint16_t now = static_cast<uint16_t>(pc::bios_ticks());
    // Compared before the new press overwrites the stored one. With press_tick 65530 and now 5,
    // elapsed is 11 and the press counts as double; a third quick press does so too.
    if (column == m.press_column && row == m.press_row) {
      // Modulo 2^16, so the wrap of the low word is included and two presses
      // within one tick (elapsed 0) count too.
      const uint16_t elapsed = static_cast<uint16_t>(now - m.press_tick);
      if (elapsed <= DOUBLE_CLICK_TICKS) m.double_click = 1;
    }
    m.press_tick = now;
    m.press_column = column;
    m.press_row = row;
  }
  if (mask & pc::MOUSE_LEFT_UP) {
    m.left_released = 1;
    // Cleared even when nobody has looked at the press yet, which is why waiting loops test the
    // flag before they poll.
    m.left_pressed = 0;
    m.release_column = column;
    m.release_row = row;
  }
  if (mask & pc::MOUSE_RIGHT_DOWN) {
    m.double_click = 0;
    m.right_pressed = 1;
    m.right_released = 0;
    m.right_press_column = column;
    m.right_press_row = row;
  }
  if (mask & pc::MOUSE_RIGHT_UP) {
    m.right_released = 1;
    m.right_pressed = 0;
    m.right_release_column = column;
    m.right_release_row = row;
  }
}

// ---- Hot spots -----------------------------------------------------------------

namespace {

bool in_list(const KeyCode* keys, KeyCode key) {
  if (!keys) return false;
  for (; *keys != 0; ++keys)
    if (*keys == key) return true;
  return false;
}

int16_t hot_test(const HotSpot* s) {
  const MouseState& m = mouse_state;
  if (m.left_pressed != 1) return FIELD_MOUSE_OUTSIDE;
  // The place of the press counts, not where the pointer is now; the wide signed type holds mouse
  // cells and rectangle edges alike.
  const int32_t row = m.press_row, column = m.press_column;
  if (s->top <= row && row <= s->bottom && s->left <= column && column <= s->right) return FIELD_HIT;
  return FIELD_MOUSE_OUTSIDE;
}

void hot_draw(const HotSpot* s) {
  const int16_t attr = s->focused ? s->focus_attr : s->attr;
  // Frame first, so a label lying on the border is not drawn over.
  if (s->framed) frame_draw(attr, s->focused ? 0 : 1, s->top, s->left, s->bottom, s->right);
  if (s->text) screen_write_text(attr, s->text_row, s->text_column, s->text);
}

}  // namespace

int16_t hot_spot(int16_t message, HotSpot* spot) {
  if (!spot) return 0;
  switch (message) {
    case FM_INIT:
      *spot = HotSpot{};
      spot->attr = DEFAULT_ATTR;
      spot->focus_attr = DEFAULT_FOCUS_ATTR;
      spot->keys = HOT_DEFAULT_KEYS;
      return 0;
    case FM_DRAW:
      hot_draw(spot);
      return 0;
    case FM_RUN:
      spot->focused = 1;
      hot_draw(spot);
      // Two cells into the label: a label at column 10 puts the cursor at 12.
      cursor_move(spot->text_row, static_cast<int16_t>(spot->text_column + 2));
      // A press left pending on this spot (the caller moved the focus here
      // for it) answers before the next poll can deliver its release.
      if (mouse_state.left_pressed != 0 && hot_test(spot) == FIELD_HIT) return FIELD_CLICKED;
      // Each turn polls the keyboard first, so the wait always reaches the platform.
      for (;;) {
        // Any key ends the run; the accept list just decides which code is returned.
        if (key_available() != 0) {
          spot->last_key = read_key();
          return in_list(spot->keys, spot->last_key) ? FIELD_KEY_ACCEPTED : FIELD_KEY_OTHER;
        }
        // The press stays pending, as the caller still needs it to find the object under it.
        // last_key is untouched here and may hold a key of an earlier run.
        if (mouse_state.left_pressed != 0)
          return hot_test(spot) == FIELD_HIT ? FIELD_CLICKED : FIELD_MOUSE_OUTSIDE;
      }
    case FM_TEST:
      return hot_test(spot);
    case FM_RESET:
      spot->last_key = 0;
      spot->focused = 0;
      // form_button leaves keys null, and without a list no key would count as accepted.
      if (!spot->keys) spot->keys = HOT_DEFAULT_KEYS;
      return 0;
    default:
      return 0;
  }
}

void input_state_reset() {
  clear_mouse_state();
  // clear_mouse_state leaves the tick alone.
  mouse_state.press_tick = 0;
}
const pc::LoadStateReset load_state_reset(input_state_reset);
