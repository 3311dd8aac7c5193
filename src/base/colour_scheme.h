// The four text attributes of the program, chosen once at start-up by the
// kind of display (colour or monochrome).
#pragma once

#include <cstdint>

struct ColourScheme {
  int16_t screen_attr;     // main screen, option help windows, forms' second colour
  int16_t text_attr;       // status box, exercises, forms, large help windows
  int16_t highlight_attr;  // a clicked item or prompt; message boxes
  int16_t menu_attr;       // the main menu box and its items
};

// The scheme in use (the colour set until colour_scheme_choose runs).
extern ColourScheme colour_scheme;

// The colour set (0xB800) or the monochrome set (any other video segment).
ColourScheme colour_scheme_for(uint16_t video_segment);
// Sets colour_scheme from the video segment.
void colour_scheme_choose(uint16_t video_segment);

// Puts the scheme back to its load-time value.
void colour_scheme_state_reset();
