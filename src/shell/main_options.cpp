// The main options form: its field table, its handler and what accepting does.
#include "shell/main_options.h"

#include <cstdio>
#include <cstring>

#include "log/log.h"
#include "midi/mpu.h"
#include "platform/cp437.h"
#include "base/app_messages.h"
#include "base/colour_scheme.h"
#include "base/help.h"
#include "base/help_pages.h"
#include "base/settings.h"
#include "platform/load_state.h"
#include "tui/check_box.h"
#include "tui/dialogs.h"
#include "tui/form.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/text_field.h"
#include "tui/windows.h"

namespace {

// Field indexes in the table.
constexpr int16_t LOG_BOX = 0, NAME_FIELD = 1, THRU_BOX = 2, CHANNEL_FIELD = 3,
                  PROGRAM_FIELD = 4, OK_BUTTON = 5, CANCEL_BUTTON = 6, HELP_BUTTON = 7;
constexpr int16_t FIELD_COUNT = 8;
constexpr int16_t FIELD_HELP[FIELD_COUNT] = {
    HELP_LOG_FILE,     HELP_LOG_FILENAME, HELP_MIDI_THRU, HELP_MIDI_CHANNEL,
    HELP_MIDI_PROGRAM, HELP_F10_ACCEPT,   HELP_ESC_CANCEL, HELP_ON_HELP};

constexpr int MIN_CHANNEL = 1, MAX_CHANNEL = 16, MAX_PROGRAM = 128;

// The window: frame rows 14-22, columns 2-77, with its shadow.
constexpr int16_t TOP = 14, LEFT = 2, BOTTOM = 22, RIGHT = 77;
constexpr int16_t WINDOW_FRAME = 3;
constexpr uint16_t PATH_UPPER = CC_PATH | CC_UPPER;

// Value holders.
char name_text[LOG_FILENAME_SIZE];
char channel_text[3];
char program_text[4];

uint8_t save_buffer[save_buffer_size(BOTTOM - TOP + 2, RIGHT - LEFT + 2)];

CheckBox log_box;
TextField name_field;
CheckBox thru_box;
TextField channel_field;
TextField program_field;
HotSpot ok_button;
HotSpot cancel_button;
HotSpot help_button;
FormField table[FIELD_COUNT + 1];

void build_records() {
  log_box = form_check_box(15, 5, "Create LOG file");
  name_field = form_text_field(17, 5, "Filename:", 15, 61, LOG_FILENAME_SIZE - 1, PATH_UPPER, name_text);
  thru_box = form_check_box(19, 5, "MIDI Thru On");
  channel_field = form_text_field(19, 23, "MIDI Channel    (1-16)", 36, 2, 2, CC_DIGITS, channel_text);
  program_field =
      form_text_field(19, 47, "Program     (1-128 0=default)", 55, 3, 3, CC_DIGITS, program_text);
  ok_button = form_button(21, 18, CP437("≡ F10 OK ≡"));
  cancel_button = form_button(21, 34, CP437("≡ ESC CANCEL ≡"));
  help_button = form_button(21, 54, CP437("≡ F1 HELP ≡"));
  void* records[FIELD_COUNT] = {&log_box,       &name_field, &thru_box,      &channel_field,
                                &program_field, &ok_button,  &cancel_button, &help_button};
  constexpr int16_t KINDS[FIELD_COUNT] = {KIND_CHECK, KIND_TEXT,    KIND_CHECK,   KIND_TEXT,
                                          KIND_TEXT,  KIND_HOTSPOT, KIND_HOTSPOT, KIND_HOTSPOT};
  for (int i = 0; i < FIELD_COUNT; ++i) table[i] = FormField{KINDS[i], records[i], nullptr, main_options_hook};
  table[FIELD_COUNT] = FormField{};
}

// The number the digits of a text give (an empty text gives 0).
int number_of(const char* text, size_t size) {
  int n = 0;
  for (size_t i = 0; i < size && text[i] >= '0' && text[i] <= '9'; ++i) n = n * 10 + (text[i] - '0');
  return n;
}

// Refuses, with its message, a channel or program number outside the MIDI ranges.
bool number_in_range(int16_t field) {
  if (field == CHANNEL_FIELD) {
    const int channel = number_of(channel_text, sizeof channel_text);
    if (channel < MIN_CHANNEL || channel > MAX_CHANNEL) {
      show_message(MSG_BAD_CHANNEL);
      return false;
    }
  }
  if (field == PROGRAM_FIELD && number_of(program_text, sizeof program_text) > MAX_PROGRAM) {
    show_message(MSG_BAD_PROGRAM);
    return false;
  }
  return true;
}

void store_log_filename() {
  char* stored = settings_log_filename();
  std::memset(stored, 0, LOG_FILENAME_SIZE);
  std::memcpy(stored, name_text, LOG_FILENAME_SIZE - 1);
}

struct RecordsAtLoad {
  RecordsAtLoad() { build_records(); }
} records_at_load;

}  // namespace

void main_options_load() {
  log_box.checked = settings_get(SettingsField::log_enabled) != 0 ? 1 : 0;
  std::memcpy(name_text, settings_log_filename(), LOG_FILENAME_SIZE - 1);
  name_text[LOG_FILENAME_SIZE - 1] = 0;
  thru_box.checked = settings_get(SettingsField::midi_thru) != 0 ? 1 : 0;
  std::snprintf(channel_text, sizeof channel_text, "%d", settings_get(SettingsField::midi_channel));
  std::snprintf(program_text, sizeof program_text, "%d", settings_get(SettingsField::midi_program));
}

int16_t main_options_hook(FormState* state) {
  int16_t answer = form_default_handler(state);
  const int16_t field = state->current;
  if (state->code == FIELD_KEY_OTHER) {
    if (state->key == KEY_F1) {
      show_help(FIELD_HELP[field]);
      return NAV_STAY;
    }
    if (state->key == KEY_F10) answer = NAV_DONE;
  }
  // A click on HELP explains the field that has the focus; ENTER (or a
  // click) on HELP itself shows its own page.
  if (answer == FIELD_MOUSE_OUTSIDE && hot_spot(FM_TEST, &help_button) == FIELD_HIT) {
    show_help(FIELD_HELP[field]);
    return NAV_STAY;
  }
  if (answer == NAV_DONE && field == HELP_BUTTON && state->key != KEY_ESC &&
      state->key != KEY_F10) {
    show_help(FIELD_HELP[field]);
    return NAV_STAY;
  }
  // A number outside its range keeps the focus on its field, whether the
  // user leaves the field by key or the form is being accepted.
  if ((answer == NAV_NEXT || answer == NAV_PREV) && !number_in_range(field)) return NAV_STAY;
  // Accepting (F10 anywhere but on CANCEL, OK, ENTER on OK) checks every field first.
  if (answer == NAV_DONE && state->key != KEY_ESC && field != CANCEL_BUTTON) return NAV_VALIDATE;
  return answer;
}

void main_options_apply() {
  const bool log_was_on = settings_get(SettingsField::log_enabled) != 0;
  const bool log_on = log_box.checked != 0;
  if (name_field.modified && log_was_on && log_on) show_message(MSG_LOG_NAME_EDITED);
  settings_set(SettingsField::log_enabled, log_on ? 1 : 0);
  if (log_on) {
    // A log that is not open yet is opened under the name just typed; one
    // that stays open keeps its file until the next start.
    if (!log_is_open()) store_log_filename();
    log_open();
  } else {
    log_close();
  }
  store_log_filename();

  const int16_t thru = thru_box.checked != 0 ? 1 : 0;
  if (thru != settings_get(SettingsField::midi_thru)) {
    mpu_command(thru ? MPU_CMD_THRU_ON : MPU_CMD_THRU_OFF);
    settings_set(SettingsField::midi_thru, thru);
  }
  if (channel_field.modified) {
    settings_set(SettingsField::midi_channel, number_of(channel_text, sizeof channel_text));
    mpu_set_channel(settings_get(SettingsField::midi_channel));
  }
  if (program_field.modified) {
    const int program = number_of(program_text, sizeof program_text);
    settings_set(SettingsField::midi_program, program);
    if (program != 0) program_change(settings_get(SettingsField::midi_channel), program);
  }
}

void edit_main_options() {
  mouse_state.left_pressed = 0;
  std::memset(name_text, 0, sizeof name_text);
  std::memset(channel_text, 0, sizeof channel_text);
  std::memset(program_text, 0, sizeof program_text);
  main_options_load();

  const int16_t attr = colour_scheme.text_attr;
  uint8_t state_byte = SAVE_ONLY;
  screen_save_area(attr, TOP, LEFT, BOTTOM + 1, RIGHT + 1, &state_byte, save_buffer);
  screen_clear_area(attr, TOP + 1, LEFT + 1, BOTTOM - 1, RIGHT - 1);
  frame_draw(attr, WINDOW_FRAME, TOP, LEFT, BOTTOM, RIGHT);
  shadow_draw(0, TOP, LEFT, BOTTOM, RIGHT);
  static const char* const TITLE = CP437("╡MAIN OPTIONS╞");
  screen_write_text(attr, TOP, text_centre_column(TITLE), TITLE);

  FormState state;
  form(FORM_INIT, table, &state);
  form(FORM_COLOURS, table, &state, colour_scheme.text_attr, colour_scheme.screen_attr);
  form(FORM_OPEN, table, &state);
  form(FORM_RUN, table, &state);
  const bool cancelled = state.key == KEY_ESC || state.current == CANCEL_BUTTON;
  if (!cancelled) main_options_apply();

  screen_save_area(attr, TOP, LEFT, BOTTOM + 1, RIGHT + 1, &state_byte, save_buffer);
}

namespace {

// Puts the form's records back to their load-time values.
void main_options_state_reset() {
  std::memset(name_text, 0, sizeof name_text);
  std::memset(channel_text, 0, sizeof channel_text);
  std::memset(program_text, 0, sizeof program_text);
  build_records();
}
const pc::LoadStateReset load_state_reset(main_options_state_reset);

}  // namespace
