/*
 * Runs a modal dialog over a table of fields that ends at the first null record. form() works by
 * message: FORM_INIT or FORM_RESET binds the table to the caller's FormState, FORM_OPEN resets,
 * draws and counts the fields, and FORM_RUN then loops. A turn of the loop sends FM_RUN to the
 * focused field, stores its result and key in the state, asks the field's handler for an answer
 * and turns that into the next index. Handlers also steer through state->current. The procedure
 * for KIND_USER entries is one variable shared by all forms.
 */
#include "tui/form.h"

#include <cstring>

#include "platform/load_state.h"
#include "tui/check_box.h"
#include "tui/pick_list.h"
#include "tui/screen.h"
#include "tui/text_field.h"

namespace {

UserField user_field = nullptr;

// Must name the same kinds as send(): run_form passes over a field for which this is false, and
// would otherwise keep running it for the answer 0. A KIND_USER entry counts as runnable while a
// procedure is registered.
bool has_operation(const FormField& f) {
  switch (f.kind) {
    case KIND_TEXT:
    case KIND_LIST:
    case KIND_HOTSPOT:
    case KIND_CHECK:
    case KIND_CHOICE: return true;
    case KIND_USER: return user_field != nullptr;
    default: return false;
  }
}

int16_t send(const FormField& f, int16_t message) {
  switch (f.kind) {
    case KIND_TEXT: return text_field(message, static_cast<TextField*>(f.record));
    case KIND_LIST: return pick_list(message, static_cast<PickList*>(f.record));
    case KIND_HOTSPOT: return hot_spot(message, static_cast<HotSpot*>(f.record));
    case KIND_CHECK: return check_box(message, static_cast<CheckBox*>(f.record));
    case KIND_CHOICE:
      return choice_field(message, static_cast<ChoiceOption*>(f.record),
                          static_cast<ChoiceGroup*>(f.record2));
    case KIND_USER: return user_field != nullptr ? user_field(message, f.record, f.record2) : 0;
    default: return 0;
  }
}

// Where the field record keeps the key that ended its last run.
KeyCode* last_key_of(const FormField& f) {
  // A choice keeps its key in the group, so record2 must be set before such a field runs. For
  // KIND_USER record2 itself is read as the address of the key, and a null one gives no key.
  switch (f.kind) {
    case KIND_TEXT: return &static_cast<TextField*>(f.record)->last_key;
    case KIND_LIST: return &static_cast<PickList*>(f.record)->last_key;
    case KIND_HOTSPOT: return &static_cast<HotSpot*>(f.record)->last_key;
    case KIND_CHECK: return &static_cast<CheckBox*>(f.record)->last_key;
    case KIND_CHOICE: return &static_cast<ChoiceGroup*>(f.record2)->last_key;
    case KIND_USER: return static_cast<KeyCode*>(f.record2);
    default: return nullptr;
  }
}

int16_t count_fields(const FormField* table) {
  int16_t n = 0;
  while (table[n].record != nullptr) ++n;
  return n;
}

void draw_all(FormState* s) {
  FormField* table = s->table;
  int16_t n = count_fields(table);
  for (int16_t i = 0; i < n; ++i) {
    send(table[i], FM_DRAW);
    // Written into the caller's table, so the table must be writable and keeps the handler for
    // later opens.
    if (table[i].handler == nullptr) table[i].handler = form_default_handler;
  }
  s->count = n;
}

int16_t call_handler(FormState* s, int16_t index) {
  FieldHandler h = s->table[index].handler;
  return h != nullptr ? h(s) : form_default_handler(s);
}

// Asks the handlers in table order as if TAB had just been accepted; form_default_handler answers
// NAV_NEXT to that, and NAV_STAY is the answer that refuses. On a refusal s->current stays on that
// field for run_form to focus. It is also the loop counter, so a handler that changes it moves
// this pass.
int16_t validate(FormState* s) {
  int16_t remembered = s->current;
  s->code = FIELD_KEY_ACCEPTED;
  s->key = KEY_TAB;
  for (s->current = 0; s->current < s->count; ++s->current) {
    FieldHandler h = s->table[s->current].handler;
    if (h != nullptr && h(s) == NAV_STAY) return NAV_STAY;
  }
  s->current = remembered;
  return NAV_DONE;
}

// Called after a text field has run, so an insert toggle made in one carries over to the others.
void share_insert_mode(const FormState* s, int16_t insert) {
  for (int16_t i = 0; i < s->count; ++i)
    if (s->table[i].kind == KIND_TEXT) static_cast<TextField*>(s->table[i].record)->insert = insert;
}

// Steps past either end come round: with 4 fields, 4 gives 0 and -1 gives 3.
int16_t wrap(int16_t index, int16_t count) {
  if (index > count - 1) return 0;
  if (index < 0) return static_cast<int16_t>(count - 1);
  return index;
}

void run_form(FormState* s) {
  // Leaves before cursor_push, so push and pop stay paired; the count is 0 until FORM_OPEN or
  // FORM_REDRAW has run.
  if (s->count <= 0) return;
  cursor_push();
  cursor_underline();
  FormField* table = s->table;
  s->current = wrap(s->current, s->count);
  s->code = FORM_OPENING;
  // The answer is ignored, but the handler may pick the first field by setting s->current, which
  // must be a valid index as it is not wrapped before use.
  call_handler(s, s->current);
  int16_t index = s->current;
  int16_t step = 1;     // direction of the last move, for passing over fields without an operation
  int16_t skipped = 0;
  int16_t answer = 0;
  do {
    s->current = index;
    const FormField& f = table[index];
    if (!has_operation(f)) {
      // Nothing can run here: pass over it, and end if no field can run.
      if (++skipped >= s->count) break;
      // Goes on in the direction of the last move, so SHIFT+TAB onto an inert entry passes back
      // over it instead of returning to where it came from.
      index = wrap(static_cast<int16_t>(index + step), s->count);
      continue;
    }
    skipped = 0;
    HotSpot* button = f.kind == KIND_HOTSPOT ? static_cast<HotSpot*>(f.record) : nullptr;
    if (button != nullptr) {
      button->focused = 1;
      send(f, FM_DRAW);
    }
    s->code = send(f, FM_RUN);
    KeyCode* last_key = last_key_of(f);
    // A click ends a button or a list without a key: no key pressed earlier
    // (an ESC a handler refused) may be taken for the way the form ended.
    if ((s->code == FIELD_CLICKED || s->code == FIELD_MOUSE_OUTSIDE) && last_key != nullptr &&
        (f.kind == KIND_HOTSPOT || f.kind == KIND_LIST))
      *last_key = 0;
    s->key = last_key != nullptr ? *last_key : 0;
    if (f.kind == KIND_TEXT) share_insert_mode(s, static_cast<TextField*>(f.record)->insert);

    answer = call_handler(s, index);
    // When the handler went through form_default_handler, focused is 0 by now and this draw shows
    // the button without the focus.
    if (button != nullptr && answer != NAV_STAY) send(f, FM_DRAW);

    switch (answer) {
      case NAV_VALIDATE:
        answer = validate(s);
        index = s->current;
        break;
      case NAV_NEXT:
        ++index;
        step = 1;
        break;
      case NAV_PREV:
        --index;
        step = -1;
        break;
      case NAV_GOTO: index = s->current; break;
      case NAV_DONE_GOTO:
        index = s->current;
        answer = NAV_DONE;
        break;
      default: break;
    }
    if (answer == NAV_STAY || answer == NAV_GOTO) {
      // Drops the click, so the field that runs next does not act on it again.
      mouse_state.left_pressed = 0;
    } else if (s->code == FIELD_MOUSE_OUTSIDE) {
      // The focus follows the click; the click stays pending so that the
      // newly focused field acts on it in its own run.
      bool owned = false;
      for (int16_t i = 0; i < s->count && !owned; ++i) {
        s->code = send(table[i], FM_TEST);
        if (s->code == FIELD_HIT) {
          index = i;
          owned = true;
        }
      }
      // No field owns the click: nothing is to change until the button is
      // let go (or a key comes), so wait for that here instead of running
      // the focused field again and again, which redraws a focused button
      // on every turn and never lets the program sit idle. The release is
      // the one that clears left_pressed: the flag is looked at after every
      // call, so a next press that follows the release at once is left to
      // the fields instead of being waited out as the same click.
      if (!owned) {
        while (mouse_state.left_pressed != 0 && key_available() == 0) {
        }
      }
    }
    index = wrap(index, s->count);
    s->current = index;
  } while (answer != NAV_DONE);
  cursor_pop();
}

// Walks to the null record instead of using s->count, so it works before FORM_OPEN. Nothing is
// redrawn: the colours show at the next draw.
void set_colours(FormState* s, int16_t attr, int16_t focus_attr) {
  FormField* table = s->table;
  for (int16_t i = 0; table[i].record != nullptr; ++i) {
    const FormField& f = table[i];
    switch (f.kind) {
      case KIND_TEXT: {
        auto* t = static_cast<TextField*>(f.record);
        t->label_attr = attr;
        t->attr = focus_attr;
        break;
      }
      case KIND_LIST: {
        auto* l = static_cast<PickList*>(f.record);
        l->attr = attr;
        l->bar_attr = l->scroll_attr = l->title_attr = focus_attr;
        break;
      }
      case KIND_HOTSPOT: {
        auto* h = static_cast<HotSpot*>(f.record);
        h->attr = attr;
        h->focus_attr = focus_attr;
        break;
      }
      case KIND_CHECK: static_cast<CheckBox*>(f.record)->attr = attr; break;
      case KIND_CHOICE:
        if (f.record2 != nullptr) static_cast<ChoiceGroup*>(f.record2)->attr = attr;
        break;
      default: break;
    }
  }
}

// The answer every kind shares, by the field's result and the key.
int16_t general_rule(const FormState* s) {
  switch (s->code) {
    case FIELD_KEY_ACCEPTED:
      switch (s->key) {
        case KEY_ESC: return NAV_DONE;
        case KEY_SHIFT_TAB: return NAV_PREV;
        case KEY_TAB:
        case KEY_ENTER:
        case KEY_PAD_ENTER: return NAV_NEXT;
        default: return NAV_STAY;
      }
    // No NAV_* value equals this, so run_form's switch moves nothing and its mouse branch looks
    // for the clicked field.
    case FIELD_MOUSE_OUTSIDE: return FIELD_MOUSE_OUTSIDE;
    // Arrows arrive here when the field had no use for them, as with a button on its default keys;
    // a pick list on its default keys answers them with its own motion results and keeps the
    // focus.
    case FIELD_KEY_OTHER:
      switch (s->key) {
        case KEY_UP:
        case KEY_GREY_UP:
        case KEY_LEFT:
        case KEY_GREY_LEFT: return NAV_PREV;
        case KEY_RIGHT:
        case KEY_GREY_RIGHT:
        case KEY_DOWN:
        case KEY_GREY_DOWN: return NAV_NEXT;
        default: return NAV_STAY;
      }
    case FIELD_CLICKED: return NAV_DONE;
    default: return NAV_STAY;
  }
}

}  // namespace

FormState* form(int16_t message, FormField* table, FormState* state, int16_t attr, int16_t focus_attr) {
  switch (message) {
    case FORM_INIT:
    case FORM_RESET:
      *state = FormState{};
      state->table = table;
      break;
    case FORM_OPEN: {
      state->current = 0;
      // Reset comes before the draw, since a button is drawn by its focused flag and a list by its
      // first and current items.
      for (int16_t i = 0; table[i].record != nullptr; ++i) send(table[i], FM_RESET);
      draw_all(state);
      break;
    }
    case FORM_REDRAW: draw_all(state); break;
    case FORM_RUN: run_form(state); break;
    case FORM_VALIDATE: validate(state); break;
    case FORM_COLOURS: set_colours(state, attr, focus_attr); break;
    default: break;
  }
  return state;
}

int16_t form_default_handler(FormState* s) {
  const FormField& f = s->table[s->current];
  // Buttons come first because general_rule would take ENTER as a move to the next field, while
  // here it ends the form.
  if (f.kind == KIND_HOTSPOT) {
    int16_t answer = s->code == FIELD_KEY_ACCEPTED && (s->key == KEY_ENTER || s->key == KEY_PAD_ENTER)
                         ? NAV_DONE
                         : general_rule(s);
    if (answer != NAV_STAY) static_cast<HotSpot*>(f.record)->focused = 0;
    return answer;
  }
  if (f.kind == KIND_TEXT && s->code == FIELD_AT_END) return NAV_NEXT;
  return general_rule(s);
}

void form_set_user_field(UserField procedure) { user_field = procedure; }

// The extra parameters keep this from being a FieldHandler itself: a form's own handler calls it
// with them. pages needs an entry for each index s->current can take.
int16_t form_help_handler(FormState* s, const int16_t* pages, int16_t help_button, HelpViewer show) {
  int16_t answer = form_default_handler(s);
  if (s->code == FIELD_KEY_OTHER) {
    if (s->key == KEY_F1) {
      show(pages[s->current]);
      answer = NAV_STAY;
    } else if (s->key == KEY_F10) {
      answer = NAV_DONE;
    }
  }
  auto* help = static_cast<HotSpot*>(s->table[help_button].record);
  // The press is still pending, so the spot can be tested; the answer NAV_STAY then makes run_form
  // drop it and leave the focus alone. A click on the help button while it has the focus arrives
  // as NAV_DONE with key 0.
  if ((answer == FIELD_MOUSE_OUTSIDE && hot_spot(FM_TEST, help) == FIELD_HIT) ||
      (answer == NAV_DONE && s->current == help_button && s->key != KEY_ESC)) {
    show(pages[s->current]);
    answer = NAV_STAY;
  }
  return answer;
}

void form_state_reset() { user_field = nullptr; }
const pc::LoadStateReset load_state_reset(form_state_reset);

HotSpot form_button(int16_t row, int16_t left, const char* text) {
  // Inclusive right edge: a two-letter text at left 10 ends at 10 + 2 - 1 = 11.
  const auto right = static_cast<int16_t>(left + static_cast<int16_t>(std::strlen(text)) - 1);
  // Colours start at 0 and keys at null; FM_RESET, sent by FORM_OPEN, fills in the keys. The text
  // pointer is kept, so the string must outlive the button.
  return HotSpot{0, 0, row, left, row, right, row, left, text, 0, 0, nullptr, 0};
}

CheckBox form_check_box(int16_t row, int16_t column, const char* label) {
  CheckBox box;
  box.row = row;
  box.column = column;
  box.label = label;
  return box;
}

TextField form_text_field(int16_t label_row, int16_t label_column, const char* label,
                          int16_t column, int16_t width, int16_t max_length, uint16_t char_class,
                          char* buffer) {
  constexpr int16_t CURSOR_UNDERLINE = 1, CURSOR_BLOCK = 2;
  TextField field;
  field.label_row = label_row;
  field.label_column = label_column;
  field.label = label;
  field.row = label_row;
  field.column = column;
  field.width = width;
  field.max_length = max_length;
  field.char_class = char_class;
  field.buffer = buffer;
  field.insert = 0;
  field.insert_cursor = CURSOR_BLOCK;
  field.overwrite_cursor = CURSOR_UNDERLINE;
  return field;
}
