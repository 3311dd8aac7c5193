/*
 * Draws and runs a scrolling list in a frame, with optional marks and scroll bars, by keyboard and
 * mouse. pick_list first serves the messages that need no items, then the rest. draw_frame
 * measures the items and decides on the bars; the motions then change current, first or shift and
 * redraw through draw_lines, relying on those stored measures, so FM_DRAW has to come before
 * FM_RUN. A run ends after one key or mouse action and leaves its outcome in the record and the
 * answer. Mouse loops share mouse_state with the driver's event handler.
 */
#include "tui/pick_list.h"

#include <algorithm>
#include <cstring>

#include "platform/load_state.h"
#include "tui/dos.h"
#include "tui/screen.h"

const KeyCode LIST_DEFAULT_KEYS[] = {KEY_SHIFT_TAB, KEY_TAB, KEY_PAD_ENTER, KEY_ENTER, KEY_ESC, 0};

namespace {

constexpr uint8_t DEFAULT_TRACK_CHAR = 0xB0;  // ░
constexpr uint8_t DEFAULT_THUMB_CHAR = 0xDB;  // █
constexpr uint8_t ARROW_UP = 0x18, ARROW_DOWN = 0x19, ARROW_RIGHT = 0x1A, ARROW_LEFT = 0x1B;
// Largest int16_t value: counts and lengths are cut here so that they fit the record's fields.
constexpr int MAX_COUNT = 0x7FFF;

uint8_t track_char = DEFAULT_TRACK_CHAR;
uint8_t thumb_char = DEFAULT_THUMB_CHAR;

bool in_keys(const KeyCode* keys, KeyCode key) {
  for (; keys != nullptr && *keys != 0; ++keys)
    if (*keys == key) return true;
  return false;
}

// Rows and columns used by the motion rules: at least one, so that a list
// too small for its frame still has a current item and moves sanely.
int rows(const PickList* l) { return std::max<int>(l->rows_visible, 1); }
int cols(const PickList* l) { return std::max<int>(l->cols_visible, 1); }

// Measures the items up to the null pointer that ends them, and the space inside the borders: top
// 2 and bottom 13 leave 10 rows. It must run again after items or edges change. A current item
// that no longer exists sends the list back to the top.
void metrics(PickList* l) {
  int n = 0, longest = 0;
  while (n < MAX_COUNT && l->items[n] != nullptr) {
    longest = std::max<int>(longest, static_cast<int>(strnlen(l->items[n], MAX_COUNT)));
    ++n;
  }
  l->item_count = static_cast<int16_t>(n);
  l->longest = static_cast<int16_t>(longest);
  l->rows_visible = static_cast<int16_t>(l->bottom - l->top - 1);
  l->cols_visible = static_cast<int16_t>(l->right - l->left - 1);
  if (l->current >= l->item_count || l->current < 0) l->current = l->first = 0;
  if (l->first < 0) l->first = 0;
  if (l->shift < 0) l->shift = 0;
}

// A bar needs three cells inside the frame: two arrows and a track.
bool wants_vbar(const PickList* l) {
  return l->scroll_bars != 0 && l->rows_visible >= 3 && l->rows_visible < l->item_count;
}
bool wants_hbar(const PickList* l) {
  return l->scroll_bars != 0 && l->cols_visible >= 3 && l->cols_visible < l->longest;
}

void draw_thumbs(PickList* l) {
  if (l->scroll_bars == 0) return;
  if (l->vbar == 1 && l->item_count > 0) {
    // Maps current onto the track cells between the arrows: top 2, 10 rows, 50 items and current
    // 25 give 8 * 25 / 50 + 2 + 2 = row 8.
    long t = static_cast<long>(l->rows_visible - 2) * l->current / l->item_count + l->top + 2;
    t = std::min<long>(t, l->bottom - 2);
    if (t != l->vthumb) {
      if (l->vthumb >= 0) screen_fill(l->scroll_attr, l->vthumb, l->right, 1, track_char);
      screen_fill(l->scroll_attr, static_cast<int16_t>(t), l->right, 1, thumb_char);
      l->vthumb = static_cast<int16_t>(t);
    }
  }
  if (l->hbar == 1 && l->longest > l->cols_visible) {
    long h = static_cast<long>(l->cols_visible - 2) * l->shift / (l->longest - l->cols_visible) +
             l->left + 2;
    // Needed at the full shift: left 0, 10 columns, longest 30 and shift 20 give 8 * 20 / 20 + 2 =
    // 10, the right arrow's cell, so the thumb is held at 9.
    h = std::min<long>(h, l->right - 2);
    if (h != l->hthumb) {
      if (l->hthumb >= 0) screen_fill(l->scroll_attr, l->bottom, l->hthumb, 1, track_char);
      screen_fill(l->scroll_attr, l->bottom, static_cast<int16_t>(h), 1, thumb_char);
      l->hthumb = static_cast<int16_t>(h);
    }
  }
}

void draw_lines(PickList* l, bool move_cursor) {
  draw_thumbs(l);
  if (move_cursor && l->current >= l->first && l->current < l->first + rows(l))
    cursor_move(static_cast<int16_t>(l->top + 1 + l->current - l->first),
                static_cast<int16_t>(l->left + 1));
  if (l->cols_visible < 1) return;
  // Rows past the last item are written too, as empty text, so that nothing of a longer list stays
  // behind.
  for (int r = 0; r < l->rows_visible; ++r) {
    int i = l->first + r;
    int16_t a = l->attr;
    const char* text = "";
    if (i < l->item_count) {
      if (i == l->current) a = l->bar_attr;
      // After the bar test, so a marked item shows mark_attr even when it is current.
      if (l->marks != nullptr && l->marks[i] == 1) a = l->mark_attr;
      const char* item = l->items[i];
      // Looks no further into the text than the shift needs: with shift 5 the item abc gives an
      // empty line, with shift 2 it gives c.
      if (strnlen(item, l->shift + 1) > static_cast<size_t>(l->shift)) text = item + l->shift;
    }
    screen_write_field(a, static_cast<int16_t>(l->top + 1 + r), static_cast<int16_t>(l->left + 1),
                       l->cols_visible, text);
  }
}

void draw_frame(PickList* l) {
  // The track is painted over below, so draw_thumbs must not take its old thumb as still standing
  // there.
  l->vthumb = l->hthumb = -1;
  metrics(l);
  l->vbar = l->hbar = 0;
  if (l->frame_style >= 0 && l->frame_style < FRAME_STYLE_COUNT && l->top < l->bottom &&
      l->left < l->right)
    frame_draw(l->attr, l->frame_style, l->top, l->left, l->bottom, l->right);
  if (wants_vbar(l)) {
    l->vbar = 1;
    screen_fill(l->scroll_attr, static_cast<int16_t>(l->top + 1), l->right, 1, ARROW_UP);
    screen_fill(l->scroll_attr, static_cast<int16_t>(l->bottom - 1), l->right, 1, ARROW_DOWN);
    screen_fill_run(l->scroll_attr, static_cast<int16_t>(l->top + 2), l->right,
                    static_cast<int16_t>(l->bottom - l->top - 3), 1, track_char);
  }
  if (wants_hbar(l)) {
    l->hbar = 1;
    screen_fill(l->scroll_attr, l->bottom, static_cast<int16_t>(l->left + 1), 1, ARROW_LEFT);
    screen_fill(l->scroll_attr, l->bottom, static_cast<int16_t>(l->right - 1), 1, ARROW_RIGHT);
    screen_fill(l->scroll_attr, l->bottom, static_cast<int16_t>(l->left + 2),
                static_cast<int16_t>(l->right - l->left - 3), track_char);
  }
  draw_thumbs(l);
  if (l->title != nullptr && l->cols_visible >= 1) {
    // A title wider than the frame is cut to the inside of the top border.
    int len = std::min<int>(static_cast<int>(strnlen(l->title, MAX_COUNT)), l->cols_visible);
    // Centred inside the border: left 0, right 11 and length 4 give column 0 + 1 + 6 / 2 = 4.
    if (len > 0)
      screen_write_field(l->title_attr, l->top,
                         static_cast<int16_t>(l->left + 1 + (l->right - l->left - len - 1) / 2),
                         static_cast<int16_t>(len), l->title);
  }
}

// ---- motions: each redraws and answers FIELD_MOVED when it changes something

int16_t moved(PickList* l, bool move_cursor = true) {
  draw_lines(l, move_cursor);
  return FIELD_MOVED;
}

int16_t first_item(PickList* l) {
  if (l->current == 0) return FIELD_AT_START;
  l->current = l->first = 0;
  return moved(l);
}

int16_t last_item(PickList* l) {
  if (l->item_count == 0 || l->current == l->item_count - 1) return FIELD_AT_END;
  l->current = static_cast<int16_t>(l->item_count - 1);
  // Puts the last item on the bottom row: 50 items in 10 rows start at 40.
  l->first = static_cast<int16_t>(rows(l) < l->item_count ? l->item_count - rows(l) : 0);
  return moved(l);
}

int16_t item_up(PickList* l) {
  if (l->current == 0) return FIELD_AT_START;
  --l->current;
  if (l->current < l->first) l->first = l->current;
  return moved(l);
}

int16_t item_down(PickList* l) {
  if (l->current >= l->item_count - 1) return FIELD_AT_END;
  ++l->current;
  if (l->current >= l->first + rows(l)) ++l->first;
  return moved(l);
}

int16_t page_up(PickList* l) {
  // With less than a page above the view the jump ends at item 0; otherwise the bar lands on the
  // new top row.
  if (l->first < rows(l)) return first_item(l);
  l->first = static_cast<int16_t>(l->first - rows(l));
  l->current = l->first;
  return moved(l);
}

int16_t page_down(PickList* l) {
  // A full page must remain after the move: with 50 items in 10 rows, first 30 goes to 40, while
  // first 35 goes to last_item, which selects 49 with first 40.
  if (l->first + 2 * rows(l) > l->item_count) return last_item(l);
  l->first = static_cast<int16_t>(l->first + rows(l));
  l->current = l->first;
  return moved(l);
}

// An item outside the view is brought in on the bottom row: item 30 in 10 rows sets first to 21,
// item 4 sets it to 0. The answer 0 means nothing changed and nothing was drawn.
int16_t select_item(PickList* l, int n) {
  if (n < 0 || n >= l->item_count) return PL_BAD_INDEX;
  int16_t old_current = l->current, old_first = l->first;
  l->current = static_cast<int16_t>(n);
  if (n < l->first || n >= l->first + rows(l)) l->first = static_cast<int16_t>(std::max(n - rows(l) + 1, 0));
  if (l->current == old_current && l->first == old_first) return 0;
  return moved(l);
}

int16_t shift_left(PickList* l) {
  if (l->shift == 0) return FIELD_AT_START;
  --l->shift;
  return moved(l, false);
}

int16_t shift_right(PickList* l) {
  if (l->shift + cols(l) >= l->longest) return FIELD_AT_END;
  ++l->shift;
  return moved(l, false);
}

int16_t shift_page_left(PickList* l) {
  if (l->shift >= cols(l))
    l->shift = static_cast<int16_t>(l->shift - cols(l));
  else if (l->shift != 0)
    l->shift = 0;
  else
    return FIELD_AT_START;
  return moved(l, false);
}

// Cuts the last step so that the view ends with the longest text: longest 30 and 10 columns take
// shift 5 to 15, but 12 to 20.
int16_t shift_page_right(PickList* l) {
  if (l->shift + 2 * cols(l) < l->longest)
    l->shift = static_cast<int16_t>(l->shift + cols(l));
  else if (l->shift + cols(l) < l->longest)
    l->shift = static_cast<int16_t>(l->longest - cols(l));
  else
    return FIELD_AT_END;
  return moved(l, false);
}

// Items per track cell, at least 1: 50 items over 8 cells give 6, so a step moves the thumb by
// about a cell.
int thumb_step(const PickList* l) { return std::max(l->item_count / std::max(l->rows_visible - 2, 1), 1); }

int16_t thumb_step_down(PickList* l) {
  int n = l->current + thumb_step(l);
  if (n >= l->item_count) return last_item(l);
  return select_item(l, n);
}

int16_t thumb_step_up(PickList* l) {
  if (l->current == 0) return FIELD_AT_START;
  return select_item(l, l->current - std::min<int>(thumb_step(l), l->current));
}

// Puts the view where the horizontal thumb stands on column target (or as
// near as the shifts allow), moving the thumb at least one column.
int16_t shift_thumb_to(PickList* l, int target) {
  // Inverts the division in draw_thumbs. With left 0, 10 columns and longest 30, range is 20 and
  // track 8; a drag right to column 5 gives h 3 and shift 67 / 8 = 8, which is drawn at 8 * 8 / 20
  // + 2 = 5. Coming from the right it is 79 / 8 = 9, the last shift for that cell. The horizontal
  // bar must be showing, or track could be 0.
  int range = l->longest - l->cols_visible;
  int track = l->cols_visible - 2;
  int h = std::clamp(target - l->left - 2, 0, l->cols_visible - 3);
  int s;
  if (target > l->hthumb)
    s = std::max<int>(l->shift + 1, (h * range + track - 1) / track);  // first shift showing h
  else
    s = std::min<int>(l->shift - 1, ((h + 1) * range - 1) / track);   // last shift showing h
  s = std::clamp(s, 0, range);
  if (s == l->shift) return 0;
  l->shift = static_cast<int16_t>(s);
  return moved(l, false);
}

// ---- the mouse

// Lets the mouse driver deliver its events to a loop that waits on the mouse alone.
void poll_mouse() { mouse_poll(); }

// Repeats a motion while the button is held, pausing between repeats.
int16_t repeat_while_held(PickList* l, int16_t (*motion)(PickList*), bool (*still)(const PickList*)) {
  int16_t result = 0;
  bool any = false;
  do {
    // Runs once before the button is looked at, so a click already released still moves the list.
    result = motion(l);
    any = any || result == FIELD_MOVED;
    delay_hundredths(PL_REPEAT_HUNDREDTHS);
    // Asked only while the button is down: the release may have come during
    // the pause, and then the next click belongs to the next run.
    if (mouse_state.left_pressed == 1) poll_mouse();
  } while (mouse_state.left_pressed == 1 && still(l));
  mouse_state.left_pressed = 0;
  return any ? FIELD_MOVED : result;
}

// Paging stops when the thumb reaches the pressed cell; the arrow cells lie outside the thumb's
// range, so there the repeat lasts until the release.
bool above_vthumb(const PickList* l) { return mouse_state.press_row < l->vthumb; }
bool below_vthumb(const PickList* l) { return mouse_state.press_row > l->vthumb; }
bool left_of_hthumb(const PickList* l) { return mouse_state.press_column < l->hthumb; }
bool right_of_hthumb(const PickList* l) { return mouse_state.press_column > l->hthumb; }

int16_t line_under(const PickList* l, int row) {
  // Top 2, first 20 and row 5 give item 22. A drag beyond the frame gives items outside the view,
  // which select_item scrolls to. Needs at least one item, as the upper limit would otherwise be
  // -1.
  int n = l->first + row - l->top - 1;
  return static_cast<int16_t>(std::clamp(n, 0, l->item_count - 1));
}

void flip_mark(PickList* l) {
  if (l->marks != nullptr && l->current < l->item_count) l->marks[l->current] ^= 1;
}

int16_t mouse_action(PickList* l) {
  int pr = mouse_state.press_row, pc = mouse_state.press_column;
  bool any = false;
  if (l->vbar == 1 && pc == l->right && pr != l->vthumb) {
    // The cell next to the corner is the arrow and moves by one item; the rest of the track moves
    // by pages.
    if (pr < l->vthumb)
      return repeat_while_held(l, pr == l->top + 1 ? item_up : page_up, above_vthumb);
    return repeat_while_held(l, pr == l->bottom - 1 ? item_down : page_down, below_vthumb);
  }
  if (l->vbar == 1 && pc == l->right && pr == l->vthumb) {
    // The pointer is where it was pressed until the driver reports a move.
    mouse_state.move_row = static_cast<uint16_t>(pr);
    // Each turn takes one step toward the pointer's row until the thumb meets it; the release ends
    // the loop, and a press without motion answers 0.
    while (mouse_state.left_pressed != 0) {
      int16_t r = 0;
      if (l->vthumb < static_cast<int16_t>(mouse_state.move_row))
        r = thumb_step_down(l);
      else if (l->vthumb > static_cast<int16_t>(mouse_state.move_row))
        r = thumb_step_up(l);
      any = any || r == FIELD_MOVED;
      poll_mouse();
    }
    return any ? FIELD_MOVED : 0;
  }
  if (l->hbar == 1 && pr == l->bottom && pc != l->hthumb) {
    if (pc < l->hthumb)
      return repeat_while_held(l, pc == l->left + 1 ? shift_left : shift_page_left, left_of_hthumb);
    return repeat_while_held(l, pc == l->right - 1 ? shift_right : shift_page_right, right_of_hthumb);
  }
  if (l->hbar == 1 && pr == l->bottom && pc == l->hthumb) {
    mouse_state.move_column = static_cast<uint16_t>(pc);
    while (mouse_state.left_pressed != 0) {
      int target = static_cast<int16_t>(mouse_state.move_column);
      if (target != l->hthumb && shift_thumb_to(l, target) == FIELD_MOVED) {
        any = true;
        // The thumb may not stand exactly on the target, so target and pointer are set to where it
        // does; otherwise the next turn could shift again.
        mouse_state.move_column = static_cast<uint16_t>(l->hthumb);
        mouse_move_pointer(l->hthumb, l->bottom);
      }
      poll_mouse();
    }
    return any ? FIELD_MOVED : 0;
  }
  // A line: beyond the last item means the last item.
  if (l->item_count == 0) {
    // line_under has no item to answer with, so the press is dropped.
    mouse_state.left_pressed = 0;
    return 0;
  }
  if (select_item(l, line_under(l, pr)) != FIELD_MOVED) draw_lines(l, true);
  int16_t result = PL_MOUSE_MOVED;
  // The press has already selected the line, so a double click toggles its mark or, in a list
  // without marks, ends with FIELD_CLICKED.
  if (mouse_state.double_click != 0) {
    if (l->marks != nullptr) {
      flip_mark(l);
      draw_lines(l, true);
    } else {
      result = FIELD_CLICKED;
    }
  } else if (l->marks != nullptr) {
    while (mouse_state.left_pressed != 0 && mouse_state.moved == 0) poll_mouse();
    if (mouse_state.left_pressed != 0) {
      int16_t previous = l->current;
      while (mouse_state.left_pressed != 0) {
        int16_t line = line_under(l, static_cast<int16_t>(mouse_state.move_row));
        if (line != previous) {
          flip_mark(l);
          select_item(l, line);
          draw_lines(l, true);
          previous = line;
          result = PL_MARKED;
        }
        poll_mouse();
      }
    }
  }
  mouse_state.left_pressed = 0;
  return result;
}

bool press_inside(const PickList* l) {
  int pr = mouse_state.press_row, pc = mouse_state.press_column;
  // The right and bottom borders count because the bars lie on them; top and left do not.
  return l->left < pc && pc <= l->right && l->top < pr && pr <= l->bottom;
}

bool press_on_frame_area(const PickList* l) {
  int pr = mouse_state.press_row, pc = mouse_state.press_column;
  return l->top <= pr && pr <= l->bottom && l->left <= pc && pc <= l->right;
}

int16_t run_key(PickList* l, KeyCode key) {
  switch (key) {
    case KEY_UP:
    case KEY_GREY_UP: return item_up(l);
    case KEY_DOWN:
    case KEY_GREY_DOWN: return item_down(l);
    case KEY_PGUP:
    case KEY_GREY_PGUP: return page_up(l);
    case KEY_PGDN:
    case KEY_GREY_PGDN: return page_down(l);
    case KEY_HOME:
    case KEY_GREY_HOME:
    case KEY_CTRL_HOME:
    case KEY_GREY_CTRL_HOME: return first_item(l);
    case KEY_END:
    case KEY_GREY_END:
    case KEY_CTRL_END:
    case KEY_GREY_CTRL_END: return last_item(l);
    case KEY_LEFT:
    case KEY_GREY_LEFT: return shift_left(l);
    case KEY_RIGHT:
    case KEY_GREY_RIGHT: return shift_right(l);
    case KEY_SPACE:
      if (l->marks != nullptr && l->item_count > 0) {
        flip_mark(l);
        draw_lines(l, true);
      }
      // Space goes on to the caller as FIELD_KEY_OTHER even after toggling a mark.
      break;
    default: break;
  }
  l->last_key = key;
  return FIELD_KEY_OTHER;
}

// Handles one key or mouse action and returns; the caller runs it again to go on. It does not draw
// first, so the list has to be on the screen already.
int16_t run(PickList* l) {
  if (l->current >= l->first && l->current < l->first + rows(l))
    cursor_move(static_cast<int16_t>(l->top + 1 + l->current - l->first),
                static_cast<int16_t>(l->left + 1));
  for (;;) {
    // A press seen before the poll counts even when the poll delivered its
    // release: one quick click both moves the focus here and acts.
    bool was_pressed = mouse_state.left_pressed != 0;
    KeyCode key = key_available();
    if (key != 0) {
      key = read_key();
      // Tested before the motion keys, so an accept list may claim an arrow as a key that ends the
      // run.
      if (in_keys(l->keys, key)) {
        l->last_key = key;
        return FIELD_KEY_ACCEPTED;
      }
      return run_key(l, key);
    }
    if (mouse_state.left_pressed == 0 && !was_pressed) continue;
    l->last_key = 0;  // a click ends no run by a key
    if (press_inside(l)) {
      int16_t r = mouse_action(l);
      return r == FIELD_MOVED ? PL_MOUSE_MOVED : r;
    }
    if (!press_on_frame_area(l)) return FIELD_MOUSE_OUTSIDE;
    // A press on the top or left border is ignored while the button is held.
  }
}

}  // namespace

int16_t pick_list(int16_t message, PickList* l, int16_t a, int16_t b) {
  switch (message) {
    case FM_INIT: {
      VideoState* v = video_state();
      if (v->segment == 0) v = video_detect();
      *l = PickList{};
      l->attr = l->title_attr = DEFAULT_ATTR;
      l->bar_attr = l->scroll_attr = l->mark_attr = DEFAULT_FOCUS_ATTR;
      l->bottom = static_cast<int16_t>(v->rows - 1);
      l->right = static_cast<int16_t>(v->columns - 1);
      l->frame_style = 1;
      l->scroll_bars = 1;
      l->keys = LIST_DEFAULT_KEYS;
      l->vthumb = l->hthumb = -1;
      return 0;
    }
    case FM_RESET:
      l->first = l->current = l->shift = 0;
      // The bars stay off for the mouse until draw_frame decides on them again.
      l->vbar = l->hbar = 0;
      l->last_key = 0;
      l->vthumb = l->hthumb = -1;
      if (l->keys == nullptr) l->keys = LIST_DEFAULT_KEYS;
      return 0;
    case FM_TEST:
      return mouse_state.left_pressed == 1 && press_on_frame_area(l) ? FIELD_HIT : FIELD_MOUSE_OUTSIDE;
    case PL_SCROLL_CHARS:
      track_char = static_cast<uint8_t>(a);
      thumb_char = static_cast<uint8_t>(b);
      return 0;
    case PL_CLEAR:
      screen_clear_area(l->attr, static_cast<int16_t>(l->top + 1), static_cast<int16_t>(l->left + 1),
                        static_cast<int16_t>(l->bottom - 1), static_cast<int16_t>(l->right - 1));
      return 0;
    default: break;
  }
  // A null items pointer is refused here, whereas an array whose first entry is null is an empty
  // list and goes on.
  if (l->items == nullptr) {
    bool known = message == FM_DRAW || message == FM_RUN || message == PL_DRAW_FRAME ||
                 message == PL_DRAW_ITEMS || message == PL_REFRESH || message == PL_HOME ||
                 message == PL_END || message == PL_UP || message == PL_DOWN ||
                 message == PL_SELECT || message == PL_PAGE_UP || message == PL_PAGE_DOWN;
    return known ? PL_NO_ITEMS : 0;
  }
  switch (message) {
    case FM_DRAW:
      draw_frame(l);
      draw_lines(l, true);
      return 0;
    case PL_DRAW_ITEMS: draw_lines(l, true); return 0;
    case FM_RUN: return run(l);
    case PL_DRAW_FRAME: draw_frame(l); return 0;
    case PL_HOME: return first_item(l);
    case PL_END: return last_item(l);
    case PL_UP: return item_up(l);
    case PL_DOWN: return item_down(l);
    case PL_SELECT: return select_item(l, a);
    case PL_REFRESH:
      // Takes in changed items without repainting the frame, so vbar and hbar keep their last
      // decision.
      metrics(l);
      draw_lines(l, true);
      return 0;
    case PL_PAGE_UP: return page_up(l);
    case PL_PAGE_DOWN: return page_down(l);
    default: return 0;
  }
}

void pick_list_state_reset() {
  track_char = DEFAULT_TRACK_CHAR;
  thumb_char = DEFAULT_THUMB_CHAR;
}
const pc::LoadStateReset load_state_reset(pick_list_state_reset);
