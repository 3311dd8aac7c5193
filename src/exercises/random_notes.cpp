// Random notes: groups of 4 to 9 notes played like a melody.
#include "exercises/exercise.h"
#include "exercises/piano.h"
#include "base/help.h"
#include "base/help_pages.h"
#include "base/settings.h"
#include "tui/dos.h"

namespace {

// Semitones above the tonic of the major scale's degrees 0..14.
constexpr int MAJOR_SCALE[15] = {0, 2, 4, 5, 7, 9, 11, 12, 14, 16, 17, 19, 21, 23, 24};

constexpr int MAX_GROUP = 9;
constexpr int PROMPT_FIRST = 7;  // prompts 7..15: first .. ninth note
constexpr const char* WRONG_NOTE = "Wrong note\nRetry?";

struct Group {
  int size;
  int lo, hi;       // range of the values drawn
  bool chromatic;   // values are keys; otherwise scale degrees over a tonic
  int notes[MAX_GROUP];
};

// A new group of notes, no note repeating its predecessor, moved down as a
// whole when it reaches above the keyboard.
void make_group(Group& g) {
  const int tonic = pick_key(0, 8);
  for (int i = 0; i < g.size; ++i) {
    unmark_key(g.notes[i]);
    int v;
    do {
      v = random_next() % (g.hi - g.lo + 1) + g.lo;
      if (!g.chromatic) v = MAJOR_SCALE[v] + tonic;
    } while (i > 0 && v == g.notes[i - 1]);
    g.notes[i] = v;
  }
  int highest = 0;
  for (int i = 0; i < g.size; ++i) highest = g.notes[i] > highest ? g.notes[i] : highest;
  if (highest > HIGHEST_KEY) {
    for (int i = 0; i < g.size; ++i) g.notes[i] -= highest - HIGHEST_KEY;
  }
}

}  // namespace

void run_random_notes() {
  Group g{};
  int group_index = settings_get(SettingsField::random_group);
  if (group_index > MAX_GROUP - 4) group_index = MAX_GROUP - 4;  // at most nine notes
  g.size = group_index + 4;
  const bool two_octaves = settings_get(SettingsField::random_range) != 0;
  g.chromatic = settings_get(SettingsField::random_chromatic) != 0;
  if (g.chromatic) {
    g.lo = two_octaves ? 1 : 8;
    g.hi = two_octaves ? 25 : 20;
  } else {
    g.lo = 0;
    g.hi = two_octaves ? 14 : 7;
  }
  const bool reference = settings_get(SettingsField::random_reference) != 0;
  const auto duration = static_cast<uint16_t>(settings_get(SettingsField::random_note_duration));
  ExerciseStats& stats = random_stats;
  exercise_start(stats, "Random Notes");

  auto play = [&](int marked_below, bool mark_while_playing) {
    for (int i = 0; i < g.size; ++i) {
      note_on(g.notes[i]);
      if (mark_while_playing || i < marked_below) mark_key(g.notes[i]);
      delay_hundredths(duration);
      note_off(g.notes[i]);
    }
  };

  const int start = reference ? 1 : 0;
  int current = start;
  int16_t answer = 0;
  for (;;) {
    if (current == start && answer != ANSWER_REPEAT) make_group(g);
    if (answer == ANSWER_REPEAT || current == start) play(current, false);
    answer = ask_note(g.notes[current], current > 0 ? g.notes[current - 1] : 0, PROMPT_FIRST + current);
    if (answer == ANSWER_RIGHT) {
      ++stats.tries;
      mark_key(g.notes[current]);
      ++stats.right;
      ++current;
    } else if (answer == ANSWER_WRONG) {
      if (ask_retry(WRONG_NOTE)) {
        ++stats.retries;
        answer = ANSWER_REPEAT;
      } else {
        ++stats.tries;
        ++current;
        if (current == g.size) {
          play(0, true);
          delay_hundredths(QUESTION_PAUSE);
        } else {
          answer = ANSWER_REPEAT;
        }
      }
    } else if (answer == ANSWER_HELP) {
      show_help(HELP_RANDOM);
      answer = ANSWER_REPEAT;
    }
    if (current == g.size) {
      show_score_line(stats);
      delay_hundredths(QUESTION_PAUSE);
      answer = 0;
      current = start;
    }
    if (answer == ANSWER_ESCAPE) break;
  }
  exercise_end(ExerciseKind::RANDOM, stats);
}
