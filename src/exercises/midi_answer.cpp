// Played notes to keys.
#include "exercises/midi_answer.h"

#include <cstdlib>
#include <cstring>

#include "exercises/piano.h"
#include "platform/load_state.h"

MidiAnswer midi_answer = MidiAnswer::EXACT;

namespace {
const pc::LoadStateReset load_state_reset([] { midi_answer = MidiAnswer::EXACT; });

constexpr int OCTAVE = 12;

int key_of(int note) { return note - KEY_NOTE_OFFSET; }
}  // namespace

bool midi_answer_choose(const char* value) {
  if (value == nullptr || *value == '\0' || std::strcmp(value, "exact") == 0) {
    midi_answer = MidiAnswer::EXACT;
  } else if (std::strcmp(value, "octave") == 0) {
    midi_answer = MidiAnswer::OCTAVE;
  } else if (std::strcmp(value, "off") == 0) {
    midi_answer = MidiAnswer::OFF;
  } else {
    return false;
  }
  return true;
}

int midi_answer_key(int note, int expected_key) {
  switch (midi_answer) {
    case MidiAnswer::OFF: return 0;
    case MidiAnswer::EXACT: {
      const int key = key_of(note);
      return key >= LOWEST_KEY && key <= HIGHEST_KEY ? key : 0;
    }
    case MidiAnswer::OCTAVE: break;
  }
  // Of the keys sharing the note's pitch class, the nearest to the expected
  // one; of two a tritone away either side, the one nearer the note played.
  int best = 0;
  for (int key = LOWEST_KEY; key <= HIGHEST_KEY; ++key) {
    if ((key_of(note) - key) % OCTAVE != 0) continue;
    const int distance = std::abs(key - expected_key), best_distance = std::abs(best - expected_key);
    if (best == 0 || distance < best_distance ||
        (distance == best_distance && std::abs(key_of(note) - key) < std::abs(key_of(note) - best))) {
      best = key;
    }
  }
  return best;
}
