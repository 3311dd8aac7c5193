// What a question asked, named as a musician would: intervals by size and
// direction ("m3 up", "P5 down"; harmonic ones without direction), chords by
// kind and inversion ("major, root position"), groups of random notes by
// size and scale ("6 notes, diatonic").
#pragma once

#include <string>

// The interval of semitones (its sign is the direction): "P1", "m2" .. "P8",
// compound "m9" .. "P15" ("A11" an octave above the tritone "TT"), with " up"
// or " down" when with_direction and it is not a unison.
std::string interval_item(int semitones, bool with_direction);
// "root position", "1st inversion", "2nd inversion", "3rd inversion".
std::string inversion_name(int inversion);
// "<kind>, <inversion>", e.g. "dominant seventh, 2nd inversion".
std::string chord_item(const std::string& kind, int inversion);
// "<size> notes, diatonic" or "<size> notes, chromatic".
std::string group_item(int size, bool chromatic);
// A note of a random group by what it was drawn as: "degree 1" .. "degree 15"
// of the major scale over the tonic, or chromatic the key's note name,
// "F3" .. "F5".
std::string degree_item(int degree, bool chromatic);
