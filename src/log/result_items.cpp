// Names of intervals, chords and note groups for the results file.
#include "log/result_items.h"

namespace {

// Indexed by the size in semitones itself, so entry 0 is the unison and entry 12 the octave.
constexpr const char* SIMPLE[13] = {"P1", "m2", "M2", "m3", "M3", "P4", "TT",
                                    "P5", "m6", "M6", "m7", "M7", "P8"};
// Sizes 13-24: the simple interval an octave higher.
constexpr const char* COMPOUND[12] = {"m9",  "M9",  "m10", "M10", "P11", "A11",
                                      "P12", "m13", "M13", "m14", "M14", "P15"};
constexpr const char* NOTE_NAMES[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
constexpr int KEY_NOTE_OFFSET = 52;  // MIDI note of piano key k is k + 52
constexpr const char* INVERSIONS[4] = {"root position", "1st inversion", "2nd inversion",
                                       "3rd inversion"};

}  // namespace

std::string interval_item(int semitones, bool with_direction) {
  const int size = semitones < 0 ? -semitones : semitones;
  std::string name;
  if (size <= 12) {
    name = SIMPLE[size];
  } else if (size <= 24) {
    // This table starts at 13 semitones: 13 gives entry 0, "m9", 18 gives entry 5, "A11", and 24
    // gives the last, "P15".
    name = COMPOUND[size - 13];
  } else {
    name = std::to_string(size) + " semitones";
  }
  if (with_direction && size != 0) name += semitones > 0 ? " up" : " down";
  return name;
}

std::string inversion_name(int inversion) {
  // A number outside the table, negative ones included, is printed as it stands: 4 gives
  // "inversion 4".
  return inversion >= 0 && inversion < 4 ? INVERSIONS[inversion] : "inversion " + std::to_string(inversion);
}

std::string chord_item(const std::string& kind, int inversion) {
  return kind + ", " + inversion_name(inversion);
}

std::string group_item(int size, bool chromatic) {
  return std::to_string(size) + " notes, " + (chromatic ? "chromatic" : "diatonic");
}

std::string degree_item(int degree, bool chromatic) {
  if (!chromatic) return "degree " + std::to_string(degree + 1);
  const int note = degree + KEY_NOTE_OFFSET;
  // Checked before the table is indexed, since a negative note would leave a negative remainder.
  // Keys outside -52 to 75 show their bare number.
  if (note < 0 || note > 127) return "key " + std::to_string(degree);
  // MIDI note 60 is C4 here. Key 1 is note 53: 53 % 12 = 5 gives "F" and 53 / 12 - 1 = 3, so "F3".
  return NOTE_NAMES[note % 12] + std::to_string(note / 12 - 1);
}
