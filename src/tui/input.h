// Keyboard and mouse input: BIOS key codes, the mouse state kept by the
// driver's event handler, and hot spots (labelled mouse-sensitive areas).
// The mouse never produces key codes: callers poll key_available and
// mouse_state.left_pressed in the same loop.
#pragma once

#include <cstdint>

#include "platform/bios_keys.h"

// Key codes (KeyCode, KEY_ESC, ...) are the BIOS's own.
using namespace pc::keys;

// Scan codes of the dialog shortcut letters (compared with key >> 8).
constexpr uint8_t SCAN_Y = scan_code('y');
constexpr uint8_t SCAN_N = scan_code('n');
constexpr uint8_t SCAN_R = scan_code('r');
constexpr uint8_t SCAN_C = scan_code('c');

// ---- Keyboard
KeyCode key_available();      // the waiting key (left in the buffer) or 0; drops Ctrl-Break
KeyCode read_key();           // waits for a key and takes it; never 0
void keyboard_flush();        // throws away every waiting key
KeyCode wait_key_or_click();  // waits for a key (returned) or a left click (0)

// ---- Mouse state, written by mouse_event_handler at interrupt time
struct MouseState {
  volatile uint16_t press_column, press_row;              // last left press
  volatile uint16_t release_column, release_row;          // last left release
  volatile uint16_t right_press_column, right_press_row;  // last right press
  volatile uint16_t right_release_column, right_release_row;
  volatile uint16_t left_pressed;    // 1 from a left press until release or a caller clears it
  volatile uint16_t right_pressed;   // 1 from a right press until its release
  volatile uint16_t left_released;   // 1 from a left release until the next left press
  volatile uint16_t right_released;  // 1 from a right release until the next right press
  volatile uint16_t moved;           // 1 when the last event moved the pointer
  volatile uint16_t move_column, move_row;  // where the pointer last moved to
  volatile uint16_t double_click;    // 1 when the last left press was a double click
  volatile uint16_t press_tick;      // low word of the tick counter at the last left press
};
extern MouseState mouse_state;

constexpr uint16_t DOUBLE_CLICK_TICKS = 18;  // the longest gap of a double click

// ---- Mouse driver (each does nothing without a mouse, but detect and start)
int16_t mouse_detect();                  // 1 when a driver is installed (never clears the flag)
int16_t mouse_start(int16_t show);       // detect, exit-list reset, reset, handler, show
void mouse_reset();                      // resets the driver (hides, removes the handler)
void mouse_install_handler();            // clears the state, installs mouse_event_handler
void mouse_hide();                       // driver function 02h (counted)
void mouse_show();                       // driver function 01h
void mouse_move_pointer(int16_t column, int16_t row);
// Driver function 03h: lets pending mouse events arrive in a loop that waits
// on the mouse alone (a drag, a held button); returns the buttons, bit 0 left.
uint16_t mouse_poll();
// The driver's event handler: x and y in virtual pixels.
void mouse_event_handler(uint16_t mask, uint16_t buttons, uint16_t x, uint16_t y);

// ---- The object protocol shared by hot spots, fields and lists
constexpr int16_t FM_INIT = 0;    // fill the record with the library defaults
constexpr int16_t FM_DRAW = 1;    // draw the object
constexpr int16_t FM_RUN = 3;     // let the user work in the object
constexpr int16_t FM_TEST = 15;   // FIELD_HIT when the left button is down on the object
constexpr int16_t FM_RESET = 100; // clear the per-run state

constexpr int16_t FIELD_KEY_ACCEPTED = 1;   // a key of the accept list (in last_key)
constexpr int16_t FIELD_MOUSE_OUTSIDE = 2;  // the last press lies outside the object
constexpr int16_t FIELD_AT_END = 3;         // cannot go further forward
constexpr int16_t FIELD_AT_START = 4;       // cannot go further back
constexpr int16_t FIELD_KEY_OTHER = 5;      // a key the object does not use (in last_key)
constexpr int16_t FIELD_MOVED = 8;          // cursor, selection or view changed
constexpr int16_t FIELD_CLICKED = 9;        // clicked as a whole, or an item double-clicked
constexpr int16_t FIELD_HIT = 15;           // FM_TEST: the last press lies in the object

constexpr int16_t DEFAULT_ATTR = 0x07;        // attribute of an unfocused object
constexpr int16_t DEFAULT_FOCUS_ATTR = 0x70;  // attribute of a focused object
// Esc, keypad Enter, Enter, Tab, Shift+Tab, 0.
extern const KeyCode HOT_DEFAULT_KEYS[];

// A labelled, optionally framed, mouse-sensitive screen area.
struct HotSpot {
  int16_t attr;                 // attribute when not focused
  int16_t focus_attr;           // attribute when focused
  int16_t top, left, bottom, right;  // the sensitive rectangle, inclusive
  int16_t text_row, text_column;     // where the label starts
  const char* text;             // label; '\n' continues below text_column
  int16_t framed;               // non-zero: a frame on the rectangle's border
  int16_t focused;              // 1 while it has the focus
  const KeyCode* keys;          // accept list ended by 0
  KeyCode last_key;             // key that ended the last run
};

// The hot spot operation: FM_INIT, FM_DRAW, FM_RUN, FM_TEST, FM_RESET.
int16_t hot_spot(int16_t message, HotSpot* spot);

// Puts this module's state back to its load-time values.
void input_state_reset();
