// Choosing what stands behind the MIDI interface, from the environment:
//   UDA_MIDI      synth | port[:name] | smf:FILE | wav:FILE | none
//                 unset: synth, else the first MIDI output port, else a
//                 recording in ./uda-session.wav (else a silent interface)
//   UDA_SOUNDFONT the soundfont of synth and wav
//   UDA_MIDI_IN   port[:name] | none; unset: the first MIDI input port, if any
//
// main() calls attach_midi_from_environment once, before the screen is
// taken. When it returns false, no interface is attached (the program will
// report the missing interface and end with 255) and error_line holds one
// line to print on standard error. When midi_notice_line() is not empty,
// main() prints it on standard error before the screen is taken and again
// after it is given back.
#pragma once

#include <string>

namespace pc::sinks {

// Attaches the emulated interface with the chosen sink (and MIDI IN);
// false and a line for standard error when there is to be no interface.
bool attach_midi_from_environment(std::string& error_line);

// What the user should know about the choice made with UDA_MIDI unset (a
// fallback to a recording), or "" when there is nothing to say.
const std::string& midi_notice_line();

}  // namespace pc::sinks
