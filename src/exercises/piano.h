// The two-octave piano keyboard every exercise shows: its picture, the
// geometry of its 25 keys, note-sign markers, and ask_note, the modal note
// entry by arrow keys and ENTER, by mouse, or by a note played at MIDI IN.
#pragma once

#include <cstdint>

#include "tui/input.h"

constexpr int LOWEST_KEY = 1;        // F3
constexpr int HIGHEST_KEY = 25;      // F5
constexpr int KEY_NOTE_OFFSET = 52;  // MIDI note of key k is k + 52
constexpr uint8_t NOTE_SIGN = 13;    // the marker character, shown as a note sign

// What the user did at one ask_note; NONE stands for no answer yet.
enum class Answer : int16_t {
  NONE,
  RIGHT,   // ENTER, a click or a played note on the correct key
  WRONG,   // ENTER, a click or a played note on any other key
  REPEAT,  // SPACE or a click on "SPACE BAR Repeat"
  HELP,    // F1 or a click on "F1  Help"
  ESCAPE,  // ESC or a click on "ESC MAIN MENU"
};

// An inclusive screen rectangle.
struct KeyRect {
  int16_t top, bottom, left, right;
};

// Where a key's marker goes and which cells select it with the mouse.
struct KeyGeometry {
  int16_t marker_row, marker_column, marker_attr;
  KeyRect rect1, rect2;
};
// Indexed by key number 1..25 (entry 0 is unused).
extern const KeyGeometry key_geometry[HIGHEST_KEY + 1];

// Prompts of ask_note by prompt index; 15 asks for the ninth note.
constexpr int ANSWER_PROMPT_COUNT = 16;
extern const char* const answer_prompts[ANSWER_PROMPT_COUNT];

// "SPACE BAR Repeat", "F1  Help", "ESC MAIN MENU" on row 21.
extern HotSpot entry_spots[3];

void draw_keyboard();      // the frame and the picture, in 0x07
void mark_key(int key);    // the note sign on key 1..25
void unmark_key(int key);  // a blank in the marker cell; key 0 does nothing
int key_at_mouse();        // the key under the last press while the button is down, or 0
// Lets the user choose a key starting from start_key (0: none, kept marked);
// returns RIGHT or WRONG for a chosen key, or REPEAT, HELP, ESCAPE. A note
// played at MIDI IN chooses its key (midi_answer_key) as the arrows and
// ENTER would. Notes played before the call are dropped unless keep_played
// (notes played together, answering a chord's notes one by one).
Answer ask_note(int correct_key, int start_key, int prompt_index, bool keep_played = false);
// The key the last ask_note returned RIGHT or WRONG for.
int last_chosen_key();
