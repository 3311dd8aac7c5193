// Check boxes ("( )" with a tick, then a label; SPACE or a click flips it)
// and choice groups (options drawn "(√)" or "( )"; the arrows move the choice,
// a click chooses). Each kind is one operation driven by the FM_* messages.
#pragma once

#include <cstdint>

#include "tui/input.h"

// One on/off option.
struct CheckBox {
  int16_t attr = 0;              // attribute of the box and its label
  int16_t row = 0;
  int16_t column = 0;            // column of the opening parenthesis
  int16_t checked = 0;           // 1 on, 0 off
  const char* label = nullptr;
  const KeyCode* keys = nullptr; // accept list ended by 0, or CHECK_DEFAULT_KEYS
  KeyCode last_key = 0;          // key that ended the last run
};

// One option of a choice group; an array of them ends with a null text.
struct ChoiceOption {
  int16_t row = 0;
  int16_t column = 0;            // column of the opening parenthesis
  const char* text = nullptr;
};

// A group of mutually exclusive options.
struct ChoiceGroup {
  int16_t attr = 0;              // attribute of the label and the options
  int16_t label_row = 0;
  int16_t label_column = 0;
  const char* label = nullptr;   // group label, or none
  const KeyCode* keys = nullptr; // accept list ended by 0, or CHOICE_DEFAULT_KEYS
  int16_t count = 0;             // number of options, set by every draw
  int16_t selected = 0;          // index of the chosen option
  KeyCode last_key = 0;          // key that ended the last run
};

// Esc, Tab, Shift+Tab, keypad Enter, Enter.
extern const KeyCode CHECK_DEFAULT_KEYS[];
// Tab, Shift+Tab, Esc, keypad Enter, Enter.
extern const KeyCode CHOICE_DEFAULT_KEYS[];

// The check-box operation (FM_INIT, FM_DRAW, FM_RUN, FM_TEST, FM_RESET).
int16_t check_box(int16_t message, CheckBox* box);
// The choice-group operation; FM_DRAW returns the number of options.
int16_t choice_field(int16_t message, ChoiceOption* options, ChoiceGroup* group);
