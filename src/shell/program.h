// The program's outer layer: the start-up sequence, the command loop of the
// main screen and the shut-down sequence.
#pragma once

#include <cstdint>

// What the user asked for on the main screen (0: nothing).
enum Command : int16_t {
  CMD_NONE = 0,
  CMD_HELP = 1,
  CMD_MELODIC = 2,
  CMD_HARMONIC = 3,
  CMD_THREE_NOTE = 4,
  CMD_FOUR_NOTE = 5,
  CMD_RANDOM = 6,
  CMD_SCORE = 7,
  CMD_OPTIONS = 8,
  CMD_ABOUT = 9,
  CMD_EXIT = 10,
};

// The line printed when no MIDI interface answers at start-up (exit 255).
extern const char MISSING_INTERFACE_TEXT[];

// Start-up: colours, settings, messages, the MIDI interface (ending the
// program with 255 when none answers), the screen, handlers, log and mouse.
void program_start(const char* program_path);
// One poll of the keyboard and the mouse: 0 or a command 1-10.
int16_t read_command();
// Runs a command; 10 for CMD_EXIT, else 0. Clears left_pressed after every
// command but CMD_EXIT.
int16_t run_command(int16_t command);
// Shut-down: MIDI reset, settings written, log closed, text mode; exit 0.
[[noreturn]] void program_exit();
// The whole program: start, the command loop until ESC, exit.
[[noreturn]] void program_run(const char* program_path);

// Puts every module the program uses back to its load-time state, so that
// a second run in the same process starts as the first did.
void program_state_reset();
