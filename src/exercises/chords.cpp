// Three-note chords (triads) and four-note chords (seventh chords): one
// question cycle over three or four notes.
#include "exercises/exercise.h"
#include "exercises/piano.h"
#include "exercises/question.h"
#include "base/app_messages.h"
#include "base/help_pages.h"
#include "base/settings.h"
#include "tui/dialogs.h"
#include "tui/input.h"

namespace {

// A chord type: the settings field holding its tag, the bit of that field,
// and its steps, kind and inversion.
struct ChordType {
  SettingsField field;
  int bit;
  ChordSteps steps;
};

constexpr ChordType TRIADS[8] = {
    {SettingsField::major_root, 0, {{4, 3, 0}, "major", 0}},
    {SettingsField::major_first_inversion, 0, {{3, 5, 0}, "major", 1}},
    {SettingsField::major_second_inversion, 0, {{5, 4, 0}, "major", 2}},
    {SettingsField::minor_root, 0, {{3, 4, 0}, "minor", 0}},
    {SettingsField::minor_first_inversion, 0, {{4, 5, 0}, "minor", 1}},
    {SettingsField::minor_second_inversion, 0, {{5, 3, 0}, "minor", 2}},
    {SettingsField::diminished_triad, 0, {{3, 3, 0}, "diminished", 0}},
    {SettingsField::augmented_triad, 0, {{4, 4, 0}, "augmented", 0}},
};

// Root position, 1st, 2nd and 3rd inversion are bits 0-3 of each family.
constexpr ChordType SEVENTHS[17] = {
    {SettingsField::dominant_seventh, 0, {{4, 3, 3}, "dominant seventh", 0}},
    {SettingsField::dominant_seventh, 1, {{3, 3, 2}, "dominant seventh", 1}},
    {SettingsField::dominant_seventh, 2, {{3, 2, 4}, "dominant seventh", 2}},
    {SettingsField::dominant_seventh, 3, {{2, 4, 3}, "dominant seventh", 3}},
    {SettingsField::major_seventh, 0, {{4, 3, 4}, "major seventh", 0}},
    {SettingsField::major_seventh, 1, {{3, 4, 1}, "major seventh", 1}},
    {SettingsField::major_seventh, 2, {{4, 1, 4}, "major seventh", 2}},
    {SettingsField::major_seventh, 3, {{1, 4, 3}, "major seventh", 3}},
    {SettingsField::minor_seventh, 0, {{3, 4, 3}, "minor seventh", 0}},
    {SettingsField::minor_seventh, 1, {{4, 3, 2}, "minor seventh", 1}},
    {SettingsField::minor_seventh, 2, {{3, 2, 3}, "minor seventh", 2}},
    {SettingsField::minor_seventh, 3, {{2, 3, 4}, "minor seventh", 3}},
    {SettingsField::half_diminished_seventh, 0, {{3, 3, 4}, "half-diminished seventh", 0}},
    {SettingsField::half_diminished_seventh, 1, {{3, 4, 2}, "half-diminished seventh", 1}},
    {SettingsField::half_diminished_seventh, 2, {{4, 2, 3}, "half-diminished seventh", 2}},
    {SettingsField::half_diminished_seventh, 3, {{2, 3, 3}, "half-diminished seventh", 3}},
    {SettingsField::diminished_seventh, 0, {{3, 3, 3}, "diminished seventh", 0}},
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

// NO on a note of the chord: a lower note is shown and the chord struck
// again for the next one; on the top note the whole chord is struck afresh
// and shown for a second.
void show_chord_given_up(const Question& q) {
  if (q.current < q.count - 1) {
    mark_key(q.notes[q.current]);
    return;
  }
  question_notes_off(q);
  sound_question_shown(q);
}

// The chord sounds while its notes are asked and through the retry dialog;
// it is counted once, right only when no note was given up.
constexpr AnswerPolicy chord_policy(int16_t help_page) {
  return {.help_page = help_page,
          .one_try_per_question = true,
          .sounding = Sounding::ALL,
          .off_after_retry = true,
          .off_for_help = true,
          .off_on_escape = true,
          .replay_after_give_up = true,
          .played_together = true,
          .show_given_up = show_chord_given_up};
}

struct ChordExercise {
  int notes_per_chord;
  int type_count;
  bool reference;
  const char* title;
  AnswerPolicy policy;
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
  Question q = no_question(ex.kind, n, ex.reference, 0);
  exercise_start(stats, ex.title);

  Answer answer = Answer::NONE;
  for (;;) {
    if (question_done(q)) {
      for (int i = 0; i < n; ++i) unmark_key(q.notes[i]);
      q.chord = &build_chord(n, ex.type_count, q.notes[0], q.notes[1], q.notes[2], q.notes[3]);
      begin_question(q);
    }
    if (answer == Answer::REPEAT || q.current == q.start) {
      question_notes_on(q);
      for (int i = 0; i < q.current; ++i) mark_key(q.notes[i]);
    }
    answer = answer_note(ex.policy, q, stats, PROMPT_LOWEST + q.current);
    if (question_done(q)) {
      question_notes_off(q);
      end_question(ex.policy, q, stats);
    }
    if (answer == Answer::ESCAPE) break;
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
                         chord_policy(HELP_THREE_NOTE),
                         &three_note_stats,
                         ExerciseKind::THREE_NOTE};
  run_chords(ex);
}

void run_four_note_chords() {
  const ChordExercise ex{4,
                         build_four_note_table(),
                         settings_get(SettingsField::four_note_reference) != 0,
                         "Four Notes Chords",
                         chord_policy(HELP_FOUR_NOTE),
                         &four_note_stats,
                         ExerciseKind::FOUR_NOTE};
  run_chords(ex);
}
