// One-line text entry field: a label and a fixed-width input area that edits
// a NUL-terminated text in the caller's buffer, scrolling sideways when the
// text is longer than the area. Insert and overwrite modes, word moves,
// character classes, accented letters on Alt keys, template characters and
// mouse positioning. Driven by messages through text_field().
#pragma once

#include <cstdint>

#include "tui/input.h"

// The field record; the buffer holds max_length + 1 bytes, zero after the text.
struct TextField {
  int16_t label_attr = 0;
  int16_t label_row = 0;
  int16_t label_column = 0;
  const char* label = nullptr;          // label text, or none
  int16_t attr = 0;                      // attribute of the input area
  int16_t row = 0;
  int16_t column = 0;                    // first column of the input area
  int16_t width = 0;                     // visible cells
  int16_t max_length = 0;                // capacity in characters
  uint16_t char_class = 0;               // CC_* flags
  int16_t special_ends = 0;              // 1: a special ends the field
  const char* specials = nullptr;        // special characters, or none
  char* buffer = nullptr;                // the text being edited
  const char* template_chars = nullptr;  // fixed characters, or none
  const KeyCode* keys = nullptr;         // accept list ended by 0, or TEXT_DEFAULT_KEYS
  int16_t insert = 0;                    // 1 insert mode, 0 overwrite mode
  int16_t insert_cursor = 0;             // shape in insert mode: 0 hidden, 1 underline, 2 block
  int16_t overwrite_cursor = 0;          // shape in overwrite mode
  int16_t mark_attr = 0;                 // attribute of the marked span, 0 none
  int16_t mark_start = 0;
  int16_t mark_end = 0;                  // inclusive
  KeyCode last_key = 0;                  // key that ended the last run
  int16_t cursor = 0;                    // index of the character under the cursor
  int16_t first_visible = 0;             // index shown in the first cell
  int16_t modified = 0;                  // 1 once the text changed
};

// Messages of text_field() besides FM_INIT, FM_DRAW, FM_RUN, FM_TEST, FM_RESET.
constexpr int16_t TF_DRAW_TEXT = 2;
constexpr int16_t TF_KEY = 4;
constexpr int16_t TF_CHAR = 5;
constexpr int16_t TF_HOME = 6;
constexpr int16_t TF_END = 7;
constexpr int16_t TF_RIGHT = 8;
constexpr int16_t TF_LEFT = 9;
constexpr int16_t TF_SET_CURSOR = 10;
constexpr int16_t TF_OPEN_GAP = 11;
constexpr int16_t TF_DELETE = 12;
constexpr int16_t TF_CLEAR = 14;

// Results of text_field() besides the FIELD_* results.
constexpr int16_t TF_FULL = 6;
constexpr int16_t TF_BAD_POSITION = 7;
constexpr int16_t TF_NOTHING_TO_DELETE = 18;

// Character classes (any combination).
constexpr uint16_t CC_ANY = 0x0001;
constexpr uint16_t CC_LETTERS = 0x0002;
constexpr uint16_t CC_DIGITS = 0x0004;
constexpr uint16_t CC_UPPER = 0x0008;
constexpr uint16_t CC_SIGN = 0x0010;
constexpr uint16_t CC_FILENAME = 0x0020;
constexpr uint16_t CC_ACCENTED = 0x0040;
constexpr uint16_t CC_PUNCT = 0x0080;
constexpr uint16_t CC_PATH = 0x0100;
constexpr uint16_t CC_WILDPATH = 0x0200;
constexpr uint16_t CC_EXPONENT = 0x0400;

// The default accept list: Shift+Tab, Tab, Esc, keypad Enter, Enter.
extern const KeyCode TEXT_DEFAULT_KEYS[];
// Characters that separate words for Ctrl+Left and Ctrl+Right.
extern const char WORD_DELIMITERS[];

// The field operation; value is used by TF_KEY, TF_CHAR and TF_SET_CURSOR.
int16_t text_field(int16_t message, TextField* field, uint16_t value = 0);

// The character c (low byte) as the class admits it (upper-cased when asked), or 0.
uint16_t char_filter(uint16_t c, uint16_t char_class);
// The accented letter an Alt key stands for, or the key unchanged.
uint16_t alt_char(KeyCode key);
