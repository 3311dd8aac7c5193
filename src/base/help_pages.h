// The help pages and the About page: one static table of framed windows,
// each with its title and lines, shown by show_help(page).
#pragma once

#include <cstdint>

struct HelpPage {
  int16_t colour_kind;               // 0: text_attr, otherwise screen_attr
  int16_t top, left, bottom, right;  // the window's frame, inclusive
  const char* const* lines;          // the lines, ended by a null pointer
  const char* title;                 // centred on the frame's top row
};

constexpr int16_t HELP_PAGE_COUNT = 24;

// Page numbers opened by the screens.
constexpr int16_t HELP_ABOUT = 0;
constexpr int16_t HELP_MAIN_SCREEN = 1;
constexpr int16_t HELP_NOTES_RANGE = 2;
constexpr int16_t HELP_NOTES_DURATION = 3;
constexpr int16_t HELP_REFERENCE_NOTE = 4;
constexpr int16_t HELP_LOG_FILE = 6;
constexpr int16_t HELP_LOG_FILENAME = 7;
constexpr int16_t HELP_MIDI_THRU = 8;
constexpr int16_t HELP_MIDI_CHANNEL = 9;
constexpr int16_t HELP_MIDI_PROGRAM = 10;
constexpr int16_t HELP_F10_ACCEPT = 11;
constexpr int16_t HELP_ESC_CANCEL = 12;
constexpr int16_t HELP_ON_HELP = 13;
constexpr int16_t HELP_CHORDS = 14;
constexpr int16_t HELP_MELODIC = 16;
constexpr int16_t HELP_HARMONIC = 17;
constexpr int16_t HELP_THREE_NOTE = 18;
constexpr int16_t HELP_FOUR_NOTE = 19;
constexpr int16_t HELP_RANDOM_GROUP = 20;
constexpr int16_t HELP_RANDOM = 21;
constexpr int16_t HELP_SCALE_TYPE = 22;
constexpr int16_t HELP_RANDOM_RANGE = 23;

// The pages, numbered from 0.
extern const HelpPage help_pages[HELP_PAGE_COUNT];
