/*
 * Edits one line of text in the caller's buffer, with text_field() turning each message into work
 * on the TextField record. FM_RUN loops over keys and mouse presses: a key is tried against the
 * accept list, then handle_key turns it into a cursor move, a deletion or a typed character and
 * redraws. The cursor and first_visible fields are both indexes into the buffer and have to agree,
 * so the editing paths repair them with bring_cursor_into_text before reading the text. FM_INIT
 * overwrites the whole record, so a caller sets its own buffer, capacity and position after it.
 */
#include "tui/text_field.h"

#include <cstring>
#include <iterator>

#include "platform/bios_keys.h"
#include "platform/cp437.h"
#include "tui/screen.h"

const KeyCode TEXT_DEFAULT_KEYS[] = {KEY_SHIFT_TAB, KEY_TAB, KEY_ESC, KEY_PAD_ENTER, KEY_ENTER, 0};
const char WORD_DELIMITERS[] = " #$%^&*()-_+=|\\{[}]:;\"'<,>.?/";

namespace {

// Characters refused by CC_FILENAME, CC_PATH and CC_WILDPATH, and those
// accepted by CC_PUNCT.
constexpr char FILENAME_REFUSED[] = " ^+=/[]\":;,?*\\<>|";
// Unlike the file name set, this one leaves out ':' and '\', so a drive and directories can be
// typed; the next one also leaves out '?' and '*'.
constexpr char PATH_REFUSED[] = " ^+=/[]\";,?*<>|";
constexpr char WILDPATH_REFUSED[] = " ^+=/[]\";,<>|";
constexpr char PUNCTUATION[] = " `~;*!#%&()-_+=|\\{}[]:;\",<>.?/";
constexpr const char* ACCENTED = CP437("¡¿áéíóúñÑÜü");

constexpr uint8_t u8c(const char* s) { return static_cast<uint8_t>(s[0]); }

// Alt keys that type accented letters: the key (as its character), then
// the letter it types.
struct AltLetter {
  char key;
  uint8_t ch;
};
constexpr AltLetter ALT_LETTERS[] = {
    {'a', u8c(CP437("á"))}, {'e', u8c(CP437("é"))}, {'i', u8c(CP437("í"))}, {'o', u8c(CP437("ó"))},
    {'u', u8c(CP437("ú"))}, {'n', u8c(CP437("ñ"))}, {'m', u8c(CP437("Ñ"))}, {'v', u8c(CP437("ü"))},
    {'b', u8c(CP437("Ü"))}, {'1', u8c(CP437("¡"))}, {'2', u8c(CP437("¿"))},
};
// The terminal reads ESC and these keys typed at once as their Alt keys.
constexpr bool alt_letters_known() {
  for (const AltLetter& a : ALT_LETTERS)
    if (!pc::keys::alt_types_letter(a.key)) return false;
  // The loop checks only that the table's keys are known to the terminal; equal sizes also catch a
  // key added on the terminal's side alone.
  return std::size(ALT_LETTERS) == pc::keys::ALT_LETTER_KEYS.size();
}
static_assert(alt_letters_known());

// The buffer FM_INIT gives a field that has none of its own.
char default_buffer[41];

// The test for 0 is needed because strchr also finds a string's terminator, which would make the
// NUL after the text count as a delimiter or template character.
bool in_set(const char* set, uint8_t c) {
  return c != 0 && set != nullptr && std::strchr(set, static_cast<char>(c)) != nullptr;
}

bool is_accented(uint8_t c) { return in_set(ACCENTED, c); }

bool in_keys(const KeyCode* keys, KeyCode key) {
  for (; keys != nullptr && *keys != 0; ++keys)
    if (*keys == key) return true;
  return false;
}

uint8_t byte_at(const TextField* f, int i) { return static_cast<uint8_t>(f->buffer[i]); }

bool is_template(const TextField* f, int i) { return in_set(f->template_chars, byte_at(f, i)); }

bool is_delimiter(uint8_t c) { return in_set(WORD_DELIMITERS, c); }

// Length of the text, never counting past the capacity.
int text_length(const TextField* f) {
  int n = 0;
  while (n < f->max_length && f->buffer[n] != 0) ++n;
  return n;
}

void apply_cursor_shape(int16_t shape) {
  switch (shape) {
    case 0: cursor_hide(); break;
    case 1: cursor_underline(); break;
    case 2: cursor_block(); break;
    default: break;
  }
}

void set_mode_cursor(const TextField* f) {
  apply_cursor_shape(f->insert == 1 ? f->insert_cursor : f->overwrite_cursor);
}

void place_cursor(const TextField* f) {
  cursor_move(f->row, static_cast<int16_t>(f->column + f->cursor - f->first_visible));
}

// Shows the text from its start if the cursor fits there, otherwise puts the cursor in the last
// cell: width 40 and cursor 45 give first_visible 6.
void scroll_to_cursor(TextField* f) {
  f->first_visible = f->cursor < f->width ? 0 : static_cast<int16_t>(f->cursor - f->width + 1);
}

// The cursor may rest on the NUL after the text, where typing appends, but not on index
// max_length. The recursion steps over template characters, scrolling by at most one cell per
// step.
int16_t step_right(TextField* f) {
  if (f->cursor + 1 >= f->max_length || f->buffer[f->cursor] == 0) return FIELD_AT_END;
  ++f->cursor;
  if (f->cursor - f->first_visible >= f->width) ++f->first_visible;
  if (is_template(f, f->cursor)) return step_right(f);
  return 0;
}

int16_t step_left(TextField* f) {
  if (f->cursor <= 0) return FIELD_AT_START;
  --f->cursor;
  if (f->cursor < f->first_visible) --f->first_visible;
  if (is_template(f, f->cursor)) return step_left(f);
  return 0;
}

// With max_length 40, a text of 12 characters puts the cursor at 12, ready to append; a full text
// of 40 puts it on the last character, 39.
void end_rule(TextField* f) {
  int n = text_length(f);
  f->cursor = static_cast<int16_t>(n >= f->max_length ? f->max_length - 1 : n);
  scroll_to_cursor(f);
}

// Shifts the segment under the cursor one place right to make room.
int16_t open_gap(TextField* f) {
  int16_t r = 0;
  // With max_length 40 this reports TF_FULL from 39 characters on, when the coming character takes
  // the last free place or pushes a character out.
  if (text_length(f) + 1 >= f->max_length && f->template_chars == nullptr) r = TF_FULL;
  f->modified = 1;
  // The segment ends at the NUL, a template character or the capacity, so fixed characters keep
  // their places.
  int p = f->cursor;
  while (p < f->max_length && f->buffer[p] != 0 && !is_template(f, p)) ++p;
  if (p >= f->max_length) p = f->max_length - 1;
  if (p > f->cursor && is_template(f, p)) --p;
  // The last character of a full segment is lost: "12-45" with '-' as template and the cursor at 0
  // becomes "11-45", and the caller then overwrites index 0. When the NUL itself is overwritten,
  // the text stays terminated because the buffer holds zeros after it.
  if (p > f->cursor) std::memmove(f->buffer + f->cursor + 1, f->buffer + f->cursor, p - f->cursor);
  return r;
}

int16_t delete_at_cursor(TextField* f) {
  int i = f->cursor;
  if (i >= f->max_length || f->buffer[i] == 0) return TF_NOTHING_TO_DELETE;
  while (i + 1 < f->max_length && f->buffer[i + 1] != 0 && !is_template(f, i + 1)) {
    f->buffer[i] = f->buffer[i + 1];
    ++i;
  }
  bool stop_is_template = i + 1 < f->max_length && is_template(f, i + 1);
  // A space keeps the segment's length when a template character follows: deleting at 0 in "12-45"
  // gives "2 -45". Without one the text simply gets shorter.
  f->buffer[i] = stop_is_template ? ' ' : 0;
  f->modified = 1;
  return 0;
}

// Passes the rest of the word, then the delimiters after it: in "ab, cd" it goes from 0 to 4. Each
// scan can run to max_length, so the index is pulled back after both.
void word_right(TextField* f) {
  int p = f->cursor;
  while (p < f->max_length && f->buffer[p] != 0 && !is_delimiter(byte_at(f, p))) ++p;
  if (p >= f->max_length) p = f->max_length - 1;
  while (p < f->max_length && f->buffer[p] != 0 && is_delimiter(byte_at(f, p))) ++p;
  if (p >= f->max_length) p = f->max_length - 1;
  f->cursor = static_cast<int16_t>(p);
  scroll_to_cursor(f);
}

void word_left(TextField* f) {
  int p = f->cursor;
  auto back_over_delimiters = [&] {
    while (p > 0 && is_delimiter(byte_at(f, p))) --p;
  };
  auto back_over_word = [&] {
    while (p > 0 && !is_delimiter(byte_at(f, p))) --p;
  };
  if (is_delimiter(byte_at(f, p))) back_over_delimiters();
  back_over_word();
  // One step back means the cursor stood on the first letter of a word, so the search goes on to
  // the word before. In "ab cd", index 4 leads to 3, but index 3 leads on to 0.
  if (f->cursor - p == 1) {
    back_over_delimiters();
    back_over_word();
  }
  // The backward scan stops on the delimiter before the word, or at 0, so this moves forward onto
  // the word itself.
  int n = text_length(f);
  while (p < n && is_delimiter(byte_at(f, p))) ++p;
  // A full text ending in delimiters: stop on the last character, as End does.
  if (p >= f->max_length) p = f->max_length - 1;
  f->cursor = static_cast<int16_t>(p);
  scroll_to_cursor(f);
}

void draw_text(TextField* f) {
  // This writes index max_length, which is why the buffer needs one byte more than the capacity.
  f->buffer[f->max_length] = 0;
  if (f->width < 1) return;
  int n = text_length(f);
  int from = f->first_visible <= n ? f->first_visible : n;
  if (f->mark_attr == 0) {
    screen_write_field(f->attr, f->row, f->column, f->width, f->buffer + from);
    return;
  }
  for (int j = 0; j < f->width; ++j) {
    int i = f->first_visible + j;
    uint8_t ch = i < n ? byte_at(f, i) : ' ';
    // Both ends are inclusive, so with a nonzero mark_attr a start and end of 0 still mark the
    // first cell.
    bool marked = i >= f->mark_start && i <= f->mark_end;
    screen_fill(marked ? f->mark_attr : f->attr, f->row, static_cast<int16_t>(f->column + j), 1, ch);
  }
}

void draw_field(TextField* f) {
  if (f->label != nullptr) screen_write_text(f->label_attr, f->label_row, f->label_column, f->label);
  draw_text(f);
}

// Keeps the cursor and the view inside the text and the capacity, whatever a
// caller stored in the record.
void bring_cursor_into_text(TextField* f) {
  f->buffer[f->max_length] = 0;
  int n = text_length(f);
  // A cursor equal to the length is valid as the place to append, except in a full text, where it
  // would lie past the capacity.
  if (f->cursor < 0 || f->cursor > n || f->cursor >= f->max_length) end_rule(f);
  if (f->first_visible < 0 || f->first_visible > f->cursor ||
      f->cursor >= f->first_visible + f->width)
    scroll_to_cursor(f);
}

int16_t type_char(TextField* f, KeyCode key) {
  uint16_t c = key;
  // A low byte of 0xE0 with a scan code is an extended key that handle_key did not claim; with no
  // scan code it is an ordinary character.
  if ((key & 0xFF) == 0xE0 && (key >> 8) != 0) {
    f->last_key = key;
    return FIELD_KEY_OTHER;
  }
  if ((key & 0xFF) == 0) {
    c = alt_char(key);
    // alt_char returns a letter below 256 or the key unchanged, so a larger value is a key that
    // types nothing.
    if (c > 255) {
      f->last_key = c;
      return FIELD_KEY_OTHER;
    }
  }
  uint8_t ch = static_cast<uint8_t>(c & 0xFF);
  bool special = in_set(f->specials, ch);
  if (special && f->special_ends == 1) {
    f->last_key = key;
    return FIELD_KEY_OTHER;
  }
  // Specials skip the class filter, so a field can accept a character its class refuses.
  if (!special) ch = static_cast<uint8_t>(char_filter(ch, f->char_class));
  // Control characters (Ctrl+letters, escape bytes, NUL) never reach the text.
  if (ch < 0x20 || ch == 0x7F) {
    f->last_key = 0;
    return FIELD_KEY_OTHER;
  }
  bring_cursor_into_text(f);
  int16_t r = f->insert == 1 ? open_gap(f) : 0;
  f->modified = 1;
  f->buffer[f->cursor] = static_cast<char>(ch);
  int16_t s = step_right(f);
  // FIELD_AT_END wins over TF_FULL: filling the last place at the end of the text reports the
  // former, while inserting into the middle of a full text reports the latter.
  return r == TF_FULL && s != FIELD_AT_END ? TF_FULL : s;
}

int16_t handle_key(TextField* f, KeyCode key) {
  // Taken before the cursor is repaired, so a repair also counts as a move and gives FIELD_MOVED,
  // which makes run return to its caller.
  int16_t old_cursor = f->cursor;
  int16_t old_first = f->first_visible;
  int16_t r = 0;
  bring_cursor_into_text(f);
  switch (key) {
    case KEY_BACKSPACE:
      // Stepping left first also jumps template characters: in "12-45" with '-' as template,
      // Backspace at index 3 deletes the '2'. At the start nothing is deleted.
      r = step_left(f);
      if (r == 0) delete_at_cursor(f);
      break;
    case KEY_HOME:
    case KEY_GREY_HOME:
      f->cursor = f->first_visible = 0;
      break;
    case KEY_LEFT:
    case KEY_GREY_LEFT: r = step_left(f); break;
    case KEY_RIGHT:
    case KEY_GREY_RIGHT: r = step_right(f); break;
    case KEY_END:
    case KEY_GREY_END: end_rule(f); break;
    case KEY_INS:
    case KEY_GREY_INS:
      f->insert = static_cast<int16_t>(1 - f->insert);
      set_mode_cursor(f);
      break;
    case KEY_DEL:
    case KEY_GREY_DEL: r = delete_at_cursor(f); break;
    case KEY_CTRL_LEFT:
    case KEY_GREY_CTRL_LEFT: word_left(f); break;
    case KEY_CTRL_RIGHT:
    case KEY_GREY_CTRL_RIGHT: word_right(f); break;
    default: r = type_char(f, key); break;
  }
  draw_field(f);
  place_cursor(f);
  if (r == 0 && (f->cursor != old_cursor || f->first_visible != old_first)) r = FIELD_MOVED;
  return r;
}

// A press inside the input area puts the cursor under the pointer.
void click(TextField* f, int16_t press_column) {
  // With column 10 and first_visible 6, a press in column 15 gives index 11. Presses beyond the
  // text go to its end, and one on a template character leaves the cursor where it was.
  int pos = f->first_visible + press_column - f->column;
  int n = text_length(f);
  if (pos > n || pos >= f->max_length)
    end_rule(f);
  else if (!is_template(f, pos))
    f->cursor = static_cast<int16_t>(pos);
  place_cursor(f);
}

bool press_in_area(const TextField* f, const MouseState& m) {
  return m.press_row == f->row && m.press_column >= f->column &&
         m.press_column < f->column + f->width;
}

int16_t run(TextField* f) {
  set_mode_cursor(f);
  bring_cursor_into_text(f);
  if (is_template(f, f->cursor)) step_right(f);
  place_cursor(f);
  for (;;) {
    // A press seen before the poll counts even when the poll delivered its
    // release: a quick click that moved the focus here still places the cursor.
    bool was_pressed = mouse_state.left_pressed != 0;
    KeyCode key = key_available();
    if (key != 0) {
      key = read_key();
      // The accept list is tried before any editing, so a caller can list an editing key to take
      // it over.
      if (in_keys(f->keys, key)) {
        f->last_key = key;
        draw_text(f);
        return FIELD_KEY_ACCEPTED;
      }
      int16_t r = handle_key(f, key);
      if (r != 0) return r;
      continue;
    }
    if (mouse_state.left_pressed != 0 || was_pressed) {
      if (press_in_area(f, mouse_state) && mouse_state.moved == 0) {
        click(f, mouse_state.press_column);
        continue;
      }
      // Tells the caller what ended the run: 1 when the mouse had moved, 0 for a plain press
      // outside the area.
      f->last_key = mouse_state.moved != 0 ? 1 : 0;
      return FIELD_MOUSE_OUTSIDE;
    }
  }
}

}  // namespace

// The classes add up, and the first one to admit the character wins. Upper-casing comes first, so
// it holds even with CC_ANY; it covers only a to z, not accented letters.
uint16_t char_filter(uint16_t character, uint16_t char_class) {
  uint8_t c = static_cast<uint8_t>(character & 0xFF);
  if ((char_class & CC_UPPER) && c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 32);
  bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  bool digit = c >= '0' && c <= '9';
  if (char_class & CC_ANY) return c;
  if ((char_class & CC_LETTERS) && letter) return c;
  if ((char_class & CC_DIGITS) && digit) return c;
  if ((char_class & CC_DIGITS) && (char_class & CC_SIGN) && in_set("+-.", c)) return c;
  if ((char_class & CC_DIGITS) && (char_class & CC_EXPONENT) && in_set("+-.Ee", c)) return c;
  if ((char_class & CC_PUNCT) && in_set(PUNCTUATION, c)) return c;
  if ((char_class & CC_LETTERS) && (char_class & CC_ACCENTED) && is_accented(c)) return c;
  if (c < 0x21 || c > 0x7E) return 0;
  if ((char_class & CC_FILENAME) && !in_set(FILENAME_REFUSED, c)) return c;
  if ((char_class & CC_PATH) && !in_set(PATH_REFUSED, c)) return c;
  if ((char_class & CC_WILDPATH) && !in_set(WILDPATH_REFUSED, c)) return c;
  return 0;
}

// Only the scan codes are compared, so callers should pass keys whose low byte is 0, as type_char
// does.
uint16_t alt_char(KeyCode key) {
  uint8_t scan = static_cast<uint8_t>(key >> 8);
  for (const AltLetter& a : ALT_LETTERS)
    if (pc::keys::alt_key(a.key) >> 8 == scan) return a.ch;
  return key;
}

int16_t text_field(int16_t message, TextField* f, uint16_t value) {
  if (message == FM_INIT) {
    *f = TextField{};
    f->label_attr = DEFAULT_ATTR;
    f->attr = DEFAULT_FOCUS_ATTR;
    // The capacity matches default_buffer, whose 41st byte holds the NUL. Fields left on that
    // buffer share it, and each FM_INIT clears it.
    f->width = f->max_length = 40;
    f->char_class = CC_ANY;
    std::memset(default_buffer, 0, sizeof default_buffer);
    f->buffer = default_buffer;
    f->keys = TEXT_DEFAULT_KEYS;
    f->insert = 1;
    f->overwrite_cursor = 1;
    f->insert_cursor = 2;
    return 0;
  }
  if (f->buffer == nullptr || f->max_length < 1) return 0;
  switch (message) {
    case FM_DRAW: draw_field(f); return 0;
    case TF_DRAW_TEXT: draw_text(f); return 0;
    case FM_RUN: return run(f);
    case TF_KEY:
      if (in_keys(f->keys, value)) {
        f->last_key = value;
        return FIELD_KEY_ACCEPTED;
      }
      return handle_key(f, value);
    case TF_CHAR: bring_cursor_into_text(f); return type_char(f, value);
    case TF_HOME: f->cursor = f->first_visible = 0; return 0;
    case TF_END: end_rule(f); return 0;
    case TF_RIGHT: bring_cursor_into_text(f); return step_right(f);
    case TF_LEFT: bring_cursor_into_text(f); return step_left(f);
    case TF_SET_CURSOR: {
      // The value counts from 1, and 0 is taken as 1. For "abc", 4 is the place to append, while 5
      // is refused because index 3 holds the NUL.
      int i = value == 0 ? 0 : value - 1;
      f->buffer[f->max_length] = 0;
      if (i >= f->max_length || (i > 0 && f->buffer[i - 1] == 0) || is_template(f, i))
        return TF_BAD_POSITION;
      f->cursor = static_cast<int16_t>(i);
      scroll_to_cursor(f);
      return 0;
    }
    case TF_OPEN_GAP: bring_cursor_into_text(f); return open_gap(f);
    case TF_DELETE: bring_cursor_into_text(f); return delete_at_cursor(f);
    // Clears the text only; the cursor is brought back when a later message repairs it.
    case TF_CLEAR: std::memset(f->buffer, 0, static_cast<size_t>(f->max_length) + 1); return 0;
    case FM_TEST:
      return mouse_state.left_pressed == 1 && press_in_area(f, mouse_state) ? FIELD_HIT
                                                                           : FIELD_MOUSE_OUTSIDE;
    case FM_RESET:
      if (f->keys == nullptr) f->keys = TEXT_DEFAULT_KEYS;
      f->mark_start = f->mark_end = 0;
      f->last_key = 0;
      f->cursor = f->first_visible = 0;
      f->modified = 0;
      return 0;
    default: return 0;
  }
}
