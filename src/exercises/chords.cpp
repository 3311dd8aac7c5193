// Three-note chords (triads) and four-note chords (seventh chords): one
// question cycle over three or four notes.
#include "exercises/exercise.h"
#include "exercises/piano.h"
#include "base/app_messages.h"
#include "base/help.h"
#include "base/help_pages.h"
#include "base/settings.h"
#include "tui/dialogs.h"
#include "tui/dos.h"
#include "tui/input.h"

namespace {

// A chord type: the settings field holding its tag, the bit of that field,
// and its steps.
struct ChordType {
  SettingsField field;
  int bit;
  ChordSteps steps;
};

constexpr ChordType TRIADS[8] = {
    {SettingsField::major_root, 0, {{4, 3, 0}}},
    {SettingsField::major_first_inversion, 0, {{3, 5, 0}}},
    {SettingsField::major_second_inversion, 0, {{5, 4, 0}}},
    {SettingsField::minor_root, 0, {{3, 4, 0}}},
    {SettingsField::minor_first_inversion, 0, {{4, 5, 0}}},
    {SettingsField::minor_second_inversion, 0, {{5, 3, 0}}},
    {SettingsField::diminished_triad, 0, {{3, 3, 0}}},
    {SettingsField::augmented_triad, 0, {{4, 4, 0}}},
};

// Root position, 1st, 2nd and 3rd inversion are bits 0-3 of each family.
constexpr ChordType SEVENTHS[17] = {
    {SettingsField::dominant_seventh, 0, {{4, 3, 3}}},
    {SettingsField::dominant_seventh, 1, {{3, 3, 2}}},
    {SettingsField::dominant_seventh, 2, {{3, 2, 4}}},
    {SettingsField::dominant_seventh, 3, {{2, 4, 3}}},
    {SettingsField::major_seventh, 0, {{4, 3, 4}}},
    {SettingsField::major_seventh, 1, {{3, 4, 1}}},
    {SettingsField::major_seventh, 2, {{4, 1, 4}}},
    {SettingsField::major_seventh, 3, {{1, 4, 3}}},
    {SettingsField::minor_seventh, 0, {{3, 4, 3}}},
    {SettingsField::minor_seventh, 1, {{4, 3, 2}}},
    {SettingsField::minor_seventh, 2, {{3, 2, 3}}},
    {SettingsField::minor_seventh, 3, {{2, 3, 4}}},
    {SettingsField::half_diminished_seventh, 0, {{3, 3, 4}}},
    {SettingsField::half_diminished_seventh, 1, {{3, 4, 2}}},
    {SettingsField::half_diminished_seventh, 2, {{4, 2, 3}}},
    {SettingsField::half_diminished_seventh, 3, {{2, 3, 3}}},
    {SettingsField::diminished_seventh, 0, {{3, 3, 3}}},
};

// Fills the chord step table with the tagged types in table order.
template <int N>
int fill_chord_table(const ChordType (&types)[N]) {
  int count = 0;
  for (const ChordType& type : types) {
    if (((settings_get(type.field) >> type.bit) & 1) != 0) chord_step_table[count++] = type.steps;
  }
  return count;
}

constexpr int PROMPT_LOWEST = 3;  // prompts 3..6: the chord's LOWEST .. FOURTH note
constexpr const char* WRONG_TEXTS[4] = {
    "Wrong first note\nRetry?",
    "Wrong second note\nRetry?",
    "Wrong third note\nRetry?",
    "Wrong fourth note\nRetry?",
};

struct ChordExercise {
  int notes_per_chord;
  int type_count;
  bool reference;
  const char* title;
  int16_t help_page;
  ExerciseStats* stats;
  ExerciseKind kind;
};

void run_chords(const ChordExercise& ex) {
  const int n = ex.notes_per_chord;
  if (ex.type_count < 1) {
    // A chord needs a tagged type to be drawn from.
    mouse_state.left_pressed = 0;
    show_message(MSG_NO_CHORD);
    return;
  }
  ExerciseStats& stats = *ex.stats;
  int notes[4] = {0, 0, 0, 0};
  exercise_start(stats, ex.title);

  auto all_on = [&] {
    for (int i = 0; i < n; ++i) note_on(notes[i]);
  };
  auto all_off = [&] {
    for (int i = 0; i < n; ++i) note_off(notes[i]);
  };

  const int start = ex.reference ? 1 : 0;
  int current = start;
  int16_t answer = 0;
  bool given_up = false;
  for (;;) {
    if (current == start && answer != ANSWER_REPEAT) {
      given_up = false;
      for (int i = 0; i < n; ++i) unmark_key(notes[i]);
      build_chord(n, ex.type_count, notes[0], notes[1], notes[2], notes[3]);
    }
    if (answer == ANSWER_REPEAT || current == start) {
      all_on();
      for (int i = 0; i < current; ++i) mark_key(notes[i]);
    }
    answer = ask_note(notes[current], current > 0 ? notes[current - 1] : 0, PROMPT_LOWEST + current);
    if (answer == ANSWER_RIGHT) {
      mark_key(notes[current]);
      ++current;
    } else if (answer == ANSWER_WRONG) {
      if (ask_retry(WRONG_TEXTS[current])) {
        ++stats.retries;
        all_off();
        answer = ANSWER_REPEAT;
      } else {
        given_up = true;
        if (current == n - 1) {
          // The top note given up: the whole chord is shown and sounded.
          all_off();
          all_on();
          for (int i = 0; i < n; ++i) mark_key(notes[i]);
          delay_hundredths(100);
          all_off();
        } else {
          mark_key(notes[current]);
          answer = ANSWER_REPEAT;
        }
        ++current;
      }
    } else if (answer == ANSWER_HELP) {
      all_off();
      show_help(ex.help_page);
      answer = ANSWER_REPEAT;
    } else if (answer == ANSWER_ESCAPE) {
      all_off();
    }
    if (current == n) {
      ++stats.tries;
      if (!given_up) ++stats.right;
      all_off();
      show_score_line(stats);
      delay_hundredths(QUESTION_PAUSE);
      answer = 0;
      current = start;
    }
    if (answer == ANSWER_ESCAPE) break;
  }
  exercise_end(ex.kind, stats);
}

}  // namespace

int build_three_note_table() { return fill_chord_table(TRIADS); }
int build_four_note_table() { return fill_chord_table(SEVENTHS); }

void run_three_note_chords() {
  const ChordExercise ex{3,
                         build_three_note_table(),
                         settings_get(SettingsField::three_note_reference) != 0,
                         "Three Notes Chords",
                         HELP_THREE_NOTE,
                         &three_note_stats,
                         ExerciseKind::THREE_NOTE};
  run_chords(ex);
}

void run_four_note_chords() {
  const ChordExercise ex{4,
                         build_four_note_table(),
                         settings_get(SettingsField::four_note_reference) != 0,
                         "Four Notes Chords",
                         HELP_FOUR_NOTE,
                         &four_note_stats,
                         ExerciseKind::FOUR_NOTE};
  run_chords(ex);
}
