// A framed, scrolling list of text lines with a highlighted current line,
// vertical and horizontal scroll bars when the lines do not fit, keyboard and
// mouse navigation (arrows, pages, ends, sideways shifts, clicks on lines,
// arrows and tracks, thumb drags) and optional marking of lines.
// Driven by messages through pick_list().
#pragma once

#include <cstdint>

#include "tui/input.h"

// The list record; rows and columns are 0-based, the frame rectangle inclusive.
struct PickList {
  int16_t attr = 0;                  // lines and frame
  int16_t bar_attr = 0;              // the current line
  int16_t top = 0;                   // frame's top border
  int16_t left = 0;                  // frame's left border
  int16_t bottom = 0;                // bottom border, the horizontal bar's row
  int16_t right = 0;                 // right border, the vertical bar's column
  int16_t frame_style = 0;           // 0-12, negative: no frame
  int16_t scroll_bars = 0;           // non-zero: bars where the lines do not fit
  int16_t scroll_attr = 0;
  const char* const* items = nullptr;  // lines ended by a null pointer
  uint8_t* marks = nullptr;          // one byte per item (1 marked), or none
  int16_t mark_attr = 0;             // marked lines (before bar_attr)
  const char* title = nullptr;       // centred on the top border, or none
  int16_t title_attr = 0;
  const KeyCode* keys = nullptr;     // accept list ended by 0, or LIST_DEFAULT_KEYS
  int16_t item_count = 0;            // computed
  int16_t longest = 0;               // computed: length of the longest line
  int16_t first = 0;                 // item on the first line
  int16_t current = 0;               // the current item
  int16_t shift = 0;                 // characters scrolled off to the left
  int16_t vthumb = -1;               // row of the vertical thumb, -1 none
  int16_t hthumb = -1;               // column of the horizontal thumb, -1 none
  int16_t rows_visible = 0;          // computed: bottom - top - 1
  int16_t cols_visible = 0;          // computed: right - left - 1
  int16_t vbar = 0;                  // 1 while the vertical bar is shown
  int16_t hbar = 0;                  // 1 while the horizontal bar is shown
  KeyCode last_key = 0;              // key that ended the last run
};

// Messages of pick_list() besides FM_INIT, FM_DRAW, FM_RUN, FM_TEST, FM_RESET.
constexpr int16_t PL_DRAW_ITEMS = 2;
constexpr int16_t PL_DRAW_FRAME = 5;
constexpr int16_t PL_HOME = 6;
constexpr int16_t PL_END = 7;
constexpr int16_t PL_UP = 8;
constexpr int16_t PL_DOWN = 9;
constexpr int16_t PL_SELECT = 10;    // a = the item to make current
constexpr int16_t PL_CLEAR = 11;
constexpr int16_t PL_REFRESH = 16;
constexpr int16_t PL_PAGE_UP = 101;
constexpr int16_t PL_PAGE_DOWN = 102;
constexpr int16_t PL_SCROLL_CHARS = 104;  // a = track character, b = thumb character

// Results of pick_list() besides the FIELD_* results.
constexpr int16_t PL_BAD_INDEX = 7;
constexpr int16_t PL_MOUSE_MOVED = 16;
constexpr int16_t PL_MARKED = 17;
constexpr int16_t PL_NO_ITEMS = -2;

// Pause between the repeats of a held scroll arrow or track, in hundredths.
constexpr uint16_t PL_REPEAT_HUNDREDTHS = 15;

// Shift+Tab, Tab, keypad Enter, Enter, Esc.
extern const KeyCode LIST_DEFAULT_KEYS[];

// The list operation; a and b are used by PL_SELECT and PL_SCROLL_CHARS.
int16_t pick_list(int16_t message, PickList* list, int16_t a = 0, int16_t b = 0);

// Puts the scroll bar characters back to the track 0xB0 and the thumb 0xDB.
void pick_list_state_reset();
