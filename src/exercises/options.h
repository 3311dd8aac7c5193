// The option screens shown before each exercise: a form over the main
// screen with the exercise's settings. Each returns 1 when accepted (the
// values are then in the settings record) and 0 when cancelled.
#pragma once

#include <cstdint>

int16_t edit_melodic_options();
int16_t edit_harmonic_options();
int16_t edit_three_note_options();
int16_t edit_four_note_options();
int16_t edit_random_options();
