// Start-up, the command loop and shut-down.
#include "shell/program.h"

#include "exercises/exercise.h"
#include "exercises/options.h"
#include "exercises/score.h"
#include "log/log.h"
#include "log/results.h"
#include "midi/mpu.h"
#include "base/app_messages.h"
#include "base/colour_scheme.h"
#include "base/help.h"
#include "base/help_pages.h"
#include "platform/load_state.h"
#include "shell/main_options.h"
#include "shell/main_screen.h"
#include "shell/settings_location.h"
#include "base/settings.h"
#include "tui/dialogs.h"
#include "tui/dos.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/vectors.h"

const char MISSING_INTERFACE_TEXT[] =
    "\nA Roland MPU-401 or compatible MIDI interface\n is required to run this program.\n";

namespace {

constexpr int16_t SHADOW_DARK_GREY = 0x08;
constexpr int16_t EXIT_NO_INTERFACE = 255;

struct KeyCommand {
  KeyCode key;
  int16_t command;
};
// read_command searches this table from the top and returns the command of the first matching key;
// a key that is not listed counts as CMD_NONE.
constexpr KeyCommand KEY_COMMANDS[] = {
    {KEY_F1, CMD_HELP},       {KEY_F2, CMD_MELODIC}, {KEY_F3, CMD_HARMONIC}, {KEY_F4, CMD_THREE_NOTE},
    {KEY_F5, CMD_FOUR_NOTE},  {KEY_F6, CMD_RANDOM},  {KEY_F7, CMD_SCORE},    {KEY_F8, CMD_OPTIONS},
    {KEY_F9, CMD_ABOUT},      {KEY_ESC, CMD_EXIT},
};

// Each exercise: its option screen, then (when accepted) its run.
struct Exercise {
  int16_t (*edit_options)();
  void (*run)();
};
// The rows must stand in the order CMD_MELODIC to CMD_RANDOM, because run_command picks one by
// command - CMD_MELODIC: CMD_THREE_NOTE gives 4 - 2 = 2, the third row.
constexpr Exercise EXERCISES[] = {
    {edit_melodic_options, run_melodic_intervals},
    {edit_harmonic_options, run_harmonic_intervals},
    {edit_three_note_options, run_three_note_chords},
    {edit_four_note_options, run_four_note_chords},
    {edit_random_options, run_random_notes},
};

// A cancelled option screen leaves the main screen but the items as they
// were; a run paints over it all.
void run_exercise(const Exercise& exercise) {
  if (exercise.edit_options() == 0) {
    draw_menu_items();
    return;
  }
  exercise.run();
  draw_main_screen();
}

}  // namespace

void program_start(const char* program_path) {
  set_shadow_attr(SHADOW_DARK_GREY);
  message_shadow_on();
  yes_no_shadow_on();
  // The scheme has to be chosen before set_message_attr, which takes its colour from it.
  colour_scheme_choose(video_segment());
  set_message_attr(colour_scheme.highlight_attr);
  // The location must be set before settings_load, and the loading must come before the MIDI
  // set-up below, which reads thru, channel and program from the settings.
  settings_locate(program_path, dos_major_version());
  settings_load();
  set_message_table(app_messages);

  // The interface is tried before the text mode, the handlers, the log and the mouse are set up,
  // so leaving here has none of them to undo.
  if (mpu_command(MPU_CMD_RESET) != 0) {
    dos_print(MISSING_INTERFACE_TEXT);
    dos_exit(EXIT_NO_INTERFACE);
  }
  mpu_command(settings_get(SettingsField::midi_thru) ? MPU_CMD_THRU_ON : MPU_CMD_THRU_OFF);
  // A stored program of 0 sends no program change at all.
  if (settings_get(SettingsField::midi_program) != 0) {
    program_change(settings_get(SettingsField::midi_channel), settings_get(SettingsField::midi_program));
  }
  mpu_set_channel(settings_get(SettingsField::midi_channel));

  set_text_mode();
  cursor_hide();
  draw_main_screen();
  critical_error_install();
  break_install();
  log_open();
  results_start();
  mouse_start(1);
}

int16_t read_command() {
  // A waiting key wins over the mouse, and one poll takes one key: even an unmapped key ends the
  // poll here, so the mouse is looked at only when no key waits.
  if (key_available() != 0) {
    const KeyCode key = read_key();
    for (const KeyCommand& k : KEY_COMMANDS) {
      if (k.key == key) return k.command;
    }
    return CMD_NONE;
  }
  for (int i = 0; i < MAIN_MENU_ITEM_COUNT; ++i) {
    // The position in main_menu_items is the command less one, so the items must keep the order of
    // Command: index 0 returns 1, CMD_HELP.
    HotSpot& spot = main_menu_items[i];
    if (hot_spot(FM_TEST, &spot) == FIELD_HIT) {
      spot.attr = colour_scheme.highlight_attr;
      hot_spot(FM_DRAW, &spot);
      return static_cast<int16_t>(i + 1);
    }
  }
  // A click anywhere in the status area, borders included, opens the options as F8 does.
  if (mouse_state.left_pressed != 0 && mouse_state.press_row >= STATUS_TOP &&
      mouse_state.press_row <= STATUS_BOTTOM && mouse_state.press_column >= STATUS_LEFT &&
      mouse_state.press_column <= STATUS_RIGHT) {
    return CMD_OPTIONS;
  }
  return CMD_NONE;
}

int16_t run_command(int16_t command) {
  switch (command) {
    case CMD_HELP:
      show_help(HELP_MAIN_SCREEN);
      draw_menu_items();
      break;
    case CMD_MELODIC:
    case CMD_HARMONIC:
    case CMD_THREE_NOTE:
    case CMD_FOUR_NOTE:
    case CMD_RANDOM:
      // run_exercise repaints the screen itself, so nothing is drawn here.
      run_exercise(EXERCISES[command - CMD_MELODIC]);
      break;
    case CMD_SCORE:
      show_score_screen();
      draw_main_screen();
      break;
    case CMD_OPTIONS:
      // The options can change what the status area shows, so its values are redrawn along with
      // the menu items.
      edit_main_options();
      draw_menu_items();
      draw_status_values();
      break;
    case CMD_ABOUT:
      show_help(HELP_ABOUT);
      draw_menu_items();
      break;
    case CMD_EXIT:
      return CMD_EXIT;
    default:
      break;
  }
  // Uses up the click that chose the command. Left set, it would make the next poll find the same
  // press in the status area and open the options again.
  mouse_state.left_pressed = 0;
  return 0;
}

void program_exit() {
  mpu_command(MPU_CMD_RESET);
  // The outcome is kept until the text mode has been set, so that the message is written after the
  // mode change and not before it.
  const int16_t unsaved = settings_save();
  log_close();
  set_text_mode();
  // A settings file that could not be read is kept, as intended: no message.
  if (unsaved != 0 && !settings_file_kept()) settings_report_unsaved();
  dos_exit(0);
}

void program_run(const char* program_path) {
  program_start(program_path);
  for (;;) {
    const int16_t command = read_command();
    // run_command returns 0 for all commands but CMD_EXIT, so only that one ends the polling.
    if (command != CMD_NONE && run_command(command) == CMD_EXIT) break;
  }
  program_exit();
}

void program_state_reset() { pc::reset_load_state(); }
