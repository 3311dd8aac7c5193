// The form engine: a modal dialog made of fields (text entry, pick list,
// push button, check box, choice group, or a kind the application registers),
// described by a static table in focus order. After every event that ends a
// field, the field's handler answers where the focus goes next.
#pragma once

#include <cstdint>

#include "tui/input.h"

struct FormState;
struct CheckBox;
struct TextField;

// Decides after every field run where the focus goes: one of the NAV_* answers.
using FieldHandler = int16_t (*)(FormState* state);

// One table entry; a null record ends the table.
struct FormField {
  int16_t kind = 0;                // KIND_*
  void* record = nullptr;          // the field's record (KIND_CHOICE: its ChoiceOption array)
  void* record2 = nullptr;         // KIND_CHOICE: the ChoiceGroup; KIND_USER: handed to the procedure
  FieldHandler handler = nullptr;  // null: form_default_handler, filled in by FORM_OPEN
};

// The form's working record, owned by the caller.
struct FormState {
  int16_t code = 0;              // result of the field that just ran (or FORM_OPENING)
  KeyCode key = 0;               // the key that ended that field
  FormField* table = nullptr;
  int16_t current = 0;           // index of the focused field
  int16_t count = 0;             // number of fields
};

// Field kinds.
constexpr int16_t KIND_TEXT = 1;     // TextField
constexpr int16_t KIND_LIST = 2;     // PickList
constexpr int16_t KIND_HOTSPOT = 3;  // HotSpot used as a push button
constexpr int16_t KIND_CHECK = 4;    // CheckBox
constexpr int16_t KIND_CHOICE = 5;   // ChoiceOption array + ChoiceGroup
constexpr int16_t KIND_USER = 100;   // the procedure given to form_set_user_field

// Navigation answers of a FieldHandler (any other value moves nothing).
constexpr int16_t NAV_STAY = 5;
constexpr int16_t NAV_NEXT = 8;
constexpr int16_t NAV_PREV = 9;
constexpr int16_t NAV_GOTO = 10;       // to state->current as the handler set it
constexpr int16_t NAV_DONE = 13;
constexpr int16_t NAV_DONE_GOTO = 16;  // take state->current, then end
constexpr int16_t NAV_VALIDATE = 20;   // every handler may refuse; end when none does

// Messages of form().
constexpr int16_t FORM_INIT = 0;
constexpr int16_t FORM_OPEN = 1;
constexpr int16_t FORM_RUN = 3;
constexpr int16_t FORM_REDRAW = 19;
constexpr int16_t FORM_VALIDATE = 20;
constexpr int16_t FORM_COLOURS = 21;
constexpr int16_t FORM_RESET = 100;

// state->code for the one handler call before the first field runs.
constexpr int16_t FORM_OPENING = 103;

// The form operation; attr and focus_attr are used by FORM_COLOURS. Returns state.
FormState* form(int16_t message, FormField* table, FormState* state, int16_t attr = 0,
                int16_t focus_attr = 0);

// The standard navigation: TAB, SHIFT+TAB, ENTER, ESC, arrows, clicks.
int16_t form_default_handler(FormState* state);

// The field operation of KIND_USER entries, called as (message, record, record2).
using UserField = int16_t (*)(int16_t message, void* record, void* record2);
// Registers the one KIND_USER operation (null: none).
void form_set_user_field(UserField procedure);

// Shows a help page; the caller's help viewer.
using HelpViewer = void (*)(int16_t page);
// The handler of a form with field help: form_default_handler, then F1 shows
// pages[state->current] and stays, F10 ends the form; a click on the help
// button (entry help_button, a KIND_HOTSPOT) shows the page of the focused
// field, and ENTER on it (or F10) shows the help button's own page.
int16_t form_help_handler(FormState* state, const int16_t* pages, int16_t help_button,
                          HelpViewer show);

// A push button on one row: text at (row, left), sensitive up to its last letter.
HotSpot form_button(int16_t row, int16_t left, const char* text);
// A check box at (row, column), unchecked, with the default keys.
CheckBox form_check_box(int16_t row, int16_t column, const char* label);
// A one-row text field: label at (label_row, label_column), input area from
// column on the same row, overwrite mode, block cursor inserting, underline overwriting.
TextField form_text_field(int16_t label_row, int16_t label_column, const char* label,
                          int16_t column, int16_t width, int16_t max_length, uint16_t char_class,
                          char* buffer);

// Puts this module's state back to its load-time values (no user field).
void form_state_reset();
