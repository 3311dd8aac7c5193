/*
 * Draws and runs two kinds of text-mode field, an on/off box and a group of exclusive options,
 * each through one function that switches on a message and keeps its state in the caller's struct.
 * A run polls the keyboard and the shared mouse_state until something ends it, and the return
 * value tells the caller what that was. Flipping a box does not end its run, whereas a group
 * returns after every change of choice, so its caller has to run it again to go on.
 */
#include "tui/check_box.h"

#include <cstring>

#include "platform/cp437.h"
#include "tui/screen.h"

const KeyCode CHECK_DEFAULT_KEYS[] = {KEY_ESC, KEY_TAB, KEY_SHIFT_TAB, KEY_PAD_ENTER, KEY_ENTER, 0};
const KeyCode CHOICE_DEFAULT_KEYS[] = {KEY_TAB, KEY_SHIFT_TAB, KEY_ESC, KEY_PAD_ENTER, KEY_ENTER, 0};

namespace {

constexpr const char* BOX = CP437("( )");
constexpr const char* CHOSEN = CP437("(√)");
constexpr uint8_t TICK = static_cast<uint8_t>(CP437("√")[0]);

// A null list accepts nothing, and the closing 0 means that key 0 can never match.
bool in_keys(const KeyCode* keys, KeyCode key) {
  for (; keys != nullptr && *keys != 0; ++keys)
    if (*keys == key) return true;
  return false;
}

int16_t length(const char* text) {
  return text == nullptr ? 0 : static_cast<int16_t>(std::strlen(text));
}

// ---- check box

void draw_box(const CheckBox* b) {
  screen_write_text(b->attr, b->row, b->column, BOX);
  // The tick overwrites the middle cell of the box just written, so the box must come first;
  // writing it again is also what removes an old tick.
  if (b->checked != 0) screen_fill(b->attr, b->row, static_cast<int16_t>(b->column + 1), 1, TICK);
  if (b->label != nullptr) screen_write_text(b->attr, b->row, static_cast<int16_t>(b->column + 4), b->label);
}

// The box, the gap after it and the label.
bool press_on_box(const CheckBox* b) {
  // A label of 5 characters at column 10 makes columns 10 to 18 clickable; without a label the 4
  // cells of box and gap remain.
  const MouseState& m = mouse_state;
  return m.press_row == b->row && m.press_column >= b->column &&
         m.press_column < b->column + length(b->label) + 4;
}

int16_t run_box(CheckBox* b) {
  draw_box(b);
  cursor_move(b->row, static_cast<int16_t>(b->column + 1));
  for (;;) {
    // A press seen before the poll counts even when the poll delivered its
    // release: one quick click both moves the focus here and flips the box.
    bool was_pressed = mouse_state.left_pressed != 0;
    KeyCode key = key_available();
    if (key != 0) {
      key = read_key();
      // The accept list is searched before the SPACE test, so a list containing KEY_SPACE would
      // end the run instead of flipping the box.
      if (in_keys(b->keys, key)) {
        b->last_key = key;
        return FIELD_KEY_ACCEPTED;
      }
    } else if (mouse_state.left_pressed != 0 || was_pressed) {
      if (!press_on_box(b)) {
        b->last_key = 0;
        return FIELD_MOUSE_OUTSIDE;
      }
      // Consumes the press, which would otherwise flip the box back on the next pass, then joins
      // the path of the SPACE key.
      mouse_state.left_pressed = 0;
      key = KEY_SPACE;
    } else {
      continue;
    }
    if (key == KEY_SPACE) {
      b->checked ^= 1;
      draw_box(b);
      cursor_move(b->row, static_cast<int16_t>(b->column + 1));
      continue;
    }
    b->last_key = key;
    draw_box(b);
    return FIELD_KEY_OTHER;
  }
}

// ---- choice group

int16_t option_count(const ChoiceOption* options) {
  int16_t n = 0;
  while (options != nullptr && options[n].text != nullptr) ++n;
  return n;
}

void draw_group(const ChoiceOption* options, ChoiceGroup* g) {
  if (g->label != nullptr) screen_write_text(g->attr, g->label_row, g->label_column, g->label);
  int16_t n = option_count(options);
  for (int16_t i = 0; i < n; ++i) {
    const ChoiceOption& o = options[i];
    // Every option gets its mark again, so the old choice is erased; a selected index outside the
    // options leaves them all unmarked.
    const char* mark = i == g->selected ? CHOSEN : BOX;
    screen_write_text(g->attr, o.row, o.column, mark);
    screen_write_text(g->attr, o.row, static_cast<int16_t>(o.column + 4), o.text);
  }
  g->count = n;
}

// Index of the option under the last press, or -1.
int16_t option_under_press(const ChoiceOption* options) {
  const MouseState& m = mouse_state;
  int16_t n = option_count(options);
  for (int16_t i = 0; i < n; ++i) {
    const ChoiceOption& o = options[i];
    if (m.press_row == o.row && m.press_column >= o.column &&
        m.press_column < o.column + length(o.text) + 4)
      return i;
  }
  return -1;
}

// An index out of range puts the cursor on the first option without changing selected; an empty
// group leaves the cursor where it is.
void cursor_on_choice(const ChoiceOption* options, const ChoiceGroup* g) {
  int16_t n = option_count(options);
  if (n == 0) return;
  const ChoiceOption& o = options[g->selected >= 0 && g->selected < n ? g->selected : 0];
  cursor_move(o.row, static_cast<int16_t>(o.column + 1));
}

int16_t choose(ChoiceOption* options, ChoiceGroup* g, int16_t index) {
  g->selected = index;
  draw_group(options, g);
  cursor_on_choice(options, g);
  return FIELD_MOVED;
}

int16_t run_group(ChoiceOption* options, ChoiceGroup* g) {
  cursor_on_choice(options, g);
  for (;;) {
    bool was_pressed = mouse_state.left_pressed != 0;
    KeyCode key = key_available();
    if (key != 0) {
      key = read_key();
      if (in_keys(g->keys, key)) {
        g->last_key = key;
        return FIELD_KEY_ACCEPTED;
      }
      int16_t n = option_count(options);
      // An index out of range counts as 0 here: with 4 options and selected at -1, Down chooses 1
      // and Up chooses 3.
      int16_t sel = g->selected >= 0 && g->selected < n ? g->selected : 0;
      // An empty group has nothing to move to, so its arrows fall to the default case, which still
      // reports the real key.
      switch (n == 0 ? 0 : key) {
        case KEY_UP:
        case KEY_GREY_UP:
        case KEY_LEFT:
        case KEY_GREY_LEFT: return choose(options, g, static_cast<int16_t>(sel == 0 ? n - 1 : sel - 1));
        case KEY_RIGHT:
        case KEY_GREY_RIGHT:
        case KEY_DOWN:
        case KEY_GREY_DOWN: return choose(options, g, static_cast<int16_t>(sel + 1 >= n ? 0 : sel + 1));
        default:
          g->last_key = key;
          return FIELD_KEY_OTHER;
      }
    }
    if (mouse_state.left_pressed != 0 || was_pressed) {
      int16_t i = option_under_press(options);
      g->last_key = 0;  // a click ends no run by a key
      if (i >= 0) return choose(options, g, i);
      return FIELD_MOUSE_OUTSIDE;
    }
  }
}

}  // namespace

int16_t check_box(int16_t message, CheckBox* b) {
  switch (message) {
    case FM_INIT:
      *b = CheckBox{};
      b->attr = DEFAULT_ATTR;
      b->keys = CHECK_DEFAULT_KEYS;
      return 0;
    case FM_DRAW: draw_box(b); return 0;
    case FM_RUN: return run_box(b);
    case FM_TEST: return mouse_state.left_pressed == 1 && press_on_box(b) ? FIELD_HIT : FIELD_MOUSE_OUTSIDE;
    case FM_RESET:
      b->last_key = 0;
      if (b->keys == nullptr) b->keys = CHECK_DEFAULT_KEYS;
      return 0;
    default: return 0;
  }
}

int16_t choice_field(int16_t message, ChoiceOption* options, ChoiceGroup* g) {
  switch (message) {
    case FM_INIT:
      *g = ChoiceGroup{};
      g->attr = DEFAULT_ATTR;
      g->keys = CHOICE_DEFAULT_KEYS;
      return 0;
    case FM_DRAW: draw_group(options, g); return g->count;
    case FM_RUN: return run_group(options, g);
    case FM_TEST: {
      if (mouse_state.left_pressed != 1) return FIELD_MOUSE_OUTSIDE;
      int16_t i = option_under_press(options);
      if (i < 0) return FIELD_MOUSE_OUTSIDE;
      // The test itself changes the choice but draws nothing.
      g->selected = i;
      return FIELD_HIT;
    }
    case FM_RESET:
      g->last_key = 0;
      if (g->keys == nullptr) g->keys = CHOICE_DEFAULT_KEYS;
      return 0;
    default: return 0;
  }
}
