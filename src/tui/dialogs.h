// The message box for numbered messages, the yes/no dialog, and the
// library's texts for DOS and file error codes.
#pragma once

#include <cstdint>

#include "tui/input.h"

// One numbered message; a table ends with an entry whose code is 0.
struct MessageEntry {
  int16_t code;
  const char* text;  // '\n' between lines
};

// The library's table: DOS and file error codes, searched after the application's.
extern const MessageEntry LIBRARY_MESSAGES[];

// Shows the message for code and waits for a key or a click; returns 0.
int16_t show_message(int16_t code);
// Asks a question of one or two short lines; 1 for YES, 0 for NO.
int16_t ask_yes_no(int16_t window_attr, int16_t focus_attr, int16_t default_yes, const char* text);

void set_message_table(const MessageEntry* table);  // the application's table, searched first
void set_message_attr(int16_t attr);                // attribute of the message box
void message_shadow_on();                           // message boxes get a shadow
void yes_no_shadow_on();                            // yes/no dialogs get a shadow

// Sets up and draws two one-row dialog buttons (accept list Enter, keypad Enter, Esc).
void button_pair_init(HotSpot buttons[2], const char* const labels[2], const int16_t columns[2],
                      int16_t row, int16_t attr, int16_t focus_attr);
// Runs two drawn buttons as the yes/no dialog does (Esc answers with the second,
// scan0/scan1 are their shortcuts); returns the index of the button that answered.
int16_t button_pair_run(HotSpot buttons[2], int16_t focus, uint8_t scan0, uint8_t scan1);

// Puts this module's settings back to their load-time values.
void dialogs_state_reset();
