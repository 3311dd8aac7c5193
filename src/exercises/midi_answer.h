// Notes played on a MIDI keyboard as answers to the note entry: which key a
// played note chooses, as UDA_MIDI_ANSWER asks (exact, octave or off).
#pragma once

// How played notes answer.
enum class MidiAnswer {
  EXACT,   // the key of the note played; a note off the keyboard chooses none
  OCTAVE,  // the key of the note's pitch class nearest the expected key
  OFF,     // played notes choose no key
};
extern MidiAnswer midi_answer;  // EXACT until chosen

// Chooses midi_answer from UDA_MIDI_ANSWER's value ("exact", "octave",
// "off"; nullptr or "" for the default). False, changing nothing, for any
// other value.
bool midi_answer_choose(const char* value);
// The key (1-25) MIDI note chooses while expected_key is asked, or 0.
int midi_answer_key(int note, int expected_key);
