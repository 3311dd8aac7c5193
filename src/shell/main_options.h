// The main options: a form over the lower part of the main screen for the
// session log (on/off, file name), MIDI thru, the MIDI channel and program.
// Accepting puts the values into effect at once; cancelling changes nothing.
#pragma once

#include <cstdint>

struct FormState;

// Runs the main options form and restores the screen under it.
void edit_main_options();
// Copies the settings into the form's value holders.
void main_options_load();
// Stores an accepted form in the settings and puts it into effect.
void main_options_apply();
// The handler of every field: field help (F1, the HELP button), F10 accepts,
// channel and program numbers outside their ranges are refused.
int16_t main_options_hook(FormState* state);
