// Drawing the main screen and its status values.
#include "shell/main_screen.h"

#include <cstdio>

#include "platform/cp437.h"
#include "base/colour_scheme.h"
#include "base/settings.h"
#include "platform/load_state.h"
#include "tui/screen.h"

namespace {

constexpr int16_t FRAME_DOUBLE_TOP = 3, FRAME_SINGLE = 1;
constexpr int16_t SCREEN_BOTTOM = 24, SCREEN_RIGHT = 79;
constexpr int16_t MENU_TOP = 5, MENU_LEFT = 10, MENU_BOTTOM = 15, MENU_RIGHT = 68;
// This frame lies one cell outside the STATUS_ area of the header (rows 19-21, columns 3-76),
// which is cleared and clickable; move both together.
constexpr int16_t STATUS_FRAME_TOP = 18, STATUS_FRAME_LEFT = 2, STATUS_FRAME_BOTTOM = 22,
                  STATUS_FRAME_RIGHT = 77;
constexpr int16_t TITLE_ROW = 1;

// A one-row item whose sensitive area is exactly its text.
constexpr HotSpot item(int16_t row, int16_t column, const char* text, int16_t length) {
  // The right edge is inclusive, hence the - 1: "F7  Score" has 9 characters, so from column 43 it
  // ends at 51.
  return HotSpot{0, 0, row, column, row, static_cast<int16_t>(column + length - 1), row, column,
                 text, 0, 0, HOT_DEFAULT_KEYS, 0};
}

// sizeof counts the closing zero, which the - 1 takes off. The text must be a literal; for a
// pointer sizeof would give the pointer's size.
#define ITEM(row, column, text) item(row, column, text, sizeof(text) - 1)
// Never drawn itself: it stays constant so that the reset below can restore the working items. Its
// order is the command order promised in the header.
const HotSpot ITEMS_AT_LOAD[MAIN_MENU_ITEM_COUNT] = {
    ITEM(6, 14, "F1  Help"),
    ITEM(8, 14, "F2  Melodic Intervals"),
    ITEM(10, 14, "F3  Harmonic Intervals"),
    ITEM(12, 14, "F4  3 Notes Chords"),
    ITEM(14, 14, "F5  4 Notes Chords"),
    ITEM(6, 43, "F6  Random Notes"),
    ITEM(8, 43, "F7  Score"),
    ITEM(10, 43, "F8  Options"),
    ITEM(12, 43, "F9  About UDA"),
    ITEM(14, 43, "ESC EXIT"),
};
#undef ITEM

struct Label {
  int16_t row, column;
  const char* text;
};
// draw_status_values places each value one blank after its label: "MIDI CHANNEL:" covers columns
// 7-19 and its value starts at 21. Moving or rewording a label means moving its value there.
constexpr Label STATUS_LABELS[] = {
    {19, 7, "MIDI CHANNEL:"}, {19, 31, "MIDI PROGRAM:"}, {19, 58, "MIDI THRU:"},
    {21, 7, "LOG:"},          {21, 22, "FILENAME:"},
};

// "ON " is padded to the width of "OFF", so that writing it over an older "OFF" leaves no stray
// letter.
const char* on_off(SettingsField flag) { return settings_get(flag) != 0 ? "ON " : "OFF"; }

}  // namespace

HotSpot main_menu_items[MAIN_MENU_ITEM_COUNT] = {
    ITEMS_AT_LOAD[0], ITEMS_AT_LOAD[1], ITEMS_AT_LOAD[2], ITEMS_AT_LOAD[3], ITEMS_AT_LOAD[4],
    ITEMS_AT_LOAD[5], ITEMS_AT_LOAD[6], ITEMS_AT_LOAD[7], ITEMS_AT_LOAD[8], ITEMS_AT_LOAD[9],
};

// Works from the back to the front, because each step paints over the one before: the cleared
// screen, the outer frame, the boxes with their insides, and last the texts.
void draw_main_screen() {
  const ColourScheme& c = colour_scheme;
  screen_clear_area(c.screen_attr, 0, 0, SCREEN_BOTTOM, SCREEN_RIGHT);
  frame_draw(c.screen_attr, FRAME_DOUBLE_TOP, 0, 0, SCREEN_BOTTOM, SCREEN_RIGHT);
  frame_draw(c.menu_attr, FRAME_SINGLE, MENU_TOP, MENU_LEFT, MENU_BOTTOM, MENU_RIGHT);
  shadow_draw(0, MENU_TOP, MENU_LEFT, MENU_BOTTOM, MENU_RIGHT);
  screen_clear_area(c.menu_attr, MENU_TOP + 1, MENU_LEFT + 1, MENU_BOTTOM - 1, MENU_RIGHT - 1);
  draw_menu_items();
  frame_draw(c.text_attr, FRAME_SINGLE, STATUS_FRAME_TOP, STATUS_FRAME_LEFT, STATUS_FRAME_BOTTOM,
             STATUS_FRAME_RIGHT);
  screen_clear_area(c.text_attr, STATUS_TOP, STATUS_LEFT, STATUS_BOTTOM, STATUS_RIGHT);
  static const char* const TITLE = CP437("« UDA Version 2.0 »");
  screen_write_text(c.screen_attr, TITLE_ROW, text_centre_column(TITLE), TITLE);
  for (const Label& label : STATUS_LABELS) {
    screen_write_text(c.text_attr, label.row, label.column, label.text);
  }
  draw_status_values();
}

void draw_menu_items() {
  for (HotSpot& spot : main_menu_items) {
    // The colour is set at each draw rather than in the table, so a redraw follows the current
    // scheme.
    spot.attr = colour_scheme.menu_attr;
    hot_spot(FM_DRAW, &spot);
  }
}

void draw_status_values() {
  const int16_t attr = colour_scheme.text_attr;
  char number[16];
  std::snprintf(number, sizeof number, "%d", settings_get(SettingsField::midi_channel));
  screen_write_field(attr, 19, 21, 2, number);
  int program = settings_get(SettingsField::midi_program);
  // Program 0 is shown as a word, since it stands for the default and not for a program number.
  if (program != 0) {
    std::snprintf(number, sizeof number, "%d", program);
  } else {
    std::snprintf(number, sizeof number, "default");
  }
  // The width 7 is the length of "default", the longest text that can appear here.
  screen_write_field(attr, 19, 45, 7, number);
  screen_write_text(attr, 19, 69, on_off(SettingsField::midi_thru));
  screen_write_text(attr, 21, 12, on_off(SettingsField::log_enabled));
  // 44 columns from 32 end at 75, just inside the frame.
  screen_write_field(attr, 21, 32, 44, settings_log_filename());
}

namespace {

// Puts the items back to their load-time values.
void main_screen_state_reset() {
  // Copies whole items, so the colour set by the last draw is dropped too.
  for (int i = 0; i < MAIN_MENU_ITEM_COUNT; ++i) main_menu_items[i] = ITEMS_AT_LOAD[i];
}
const pc::LoadStateReset load_state_reset(main_screen_state_reset);

}  // namespace
