// Melodic intervals (two notes one after the other) and harmonic intervals
// (two notes at once).
#include "exercises/exercise.h"
#include "exercises/focus.h"
#include "exercises/piano.h"
#include "exercises/question.h"
#include "base/help_pages.h"
#include "base/settings.h"
#include "tui/dos.h"

namespace {

// Largest interval in semitones by range setting (the half octave is 7).
constexpr int RANGE_WIDTHS[4] = {7, 12, 18, 24};

constexpr int PROMPT_LOWER = 0;
constexpr int PROMPT_HIGHER = 1;
constexpr int PROMPT_FIRST = 7;
constexpr int PROMPT_SECOND = 8;

// NO on the melodic first note: it is shown and sounds again, having been
// switched off for the dialog.
void show_first_sounding(const Question& q) {
  mark_key(q.notes[0]);
  note_on(q.notes[0]);
}

// NO on the melodic second note: both notes shown and played in turn.
void play_in_turn_shown(const Question& q) {
  mark_key(q.notes[0]);
  note_on(q.notes[0]);
  delay_hundredths(50);
  note_off(q.notes[0]);
  mark_key(q.notes[1]);
  note_on(q.notes[1]);
  delay_hundredths(100);
  note_off(q.notes[1]);
}

// NO on the harmonic first note: the interval is struck again, the first
// key shown.
void strike_again_first_shown(const Question& q) {
  question_notes_off(q);
  question_notes_on(q);
  mark_key(q.notes[0]);
}

// The first note sounds alone while it is asked and goes on sounding after
// it; the second is switched off as soon as it is answered. Here a repeat
// request is a second chance.
constexpr AnswerPolicy MELODIC_FIRST{.help_page = HELP_MELODIC,
                                     .repeat_is_retry = true,
                                     .sounding = Sounding::ASKED,
                                     .off_for_retry_dialog = true,
                                     .off_for_help = true,
                                     .show_given_up = show_first_sounding};
constexpr AnswerPolicy MELODIC_SECOND{.help_page = HELP_MELODIC,
                                      .repeat_is_retry = true,
                                      .sounding = Sounding::ASKED,
                                      .off_on_answer = true,
                                      .show_given_up = play_in_turn_shown};
// The interval sounds through the first note and its retry dialog, and stops
// once the second note is answered (help switches it off once more).
constexpr AnswerPolicy HARMONIC_FIRST{.help_page = HELP_HARMONIC,
                                      .sounding = Sounding::ALL,
                                      .off_for_help = true,
                                      .off_on_escape = true,
                                      .show_given_up = strike_again_first_shown};
constexpr AnswerPolicy HARMONIC_SECOND{.help_page = HELP_HARMONIC,
                                       .sounding = Sounding::ALL,
                                       .off_on_answer = true,
                                       .off_for_help = true,
                                       .played_together = true,
                                       .show_given_up = sound_question_shown};

// A new question: the last pair's keys no longer shown, a new pair chosen.
void next_pair(Question& q, int width) {
  unmark_key(q.notes[0]);
  unmark_key(q.notes[1]);
  if (focus_enabled()) {
    focus_interval_pair(q.exercise == ExerciseKind::MELODIC, width, q.notes[0], q.notes[1]);
  } else {
    choose_interval_pair(q.notes[0], q.notes[1], width);
  }
  begin_question(q);
}

// The second note's answer: the score line, and unless the interval is to
// be played again the end of the question.
void after_second_note(const AnswerPolicy& policy, const Question& q, Answer answer,
                       ExerciseStats& stats) {
  if (answer == Answer::REPEAT) {
    show_score_line(stats);
  } else {
    end_question(policy, q, stats);
  }
}

}  // namespace

void run_melodic_intervals() {
  const int width = RANGE_WIDTHS[settings_get(SettingsField::melodic_range) & 3];
  const bool reference = settings_get(SettingsField::melodic_reference) != 0;
  const auto duration = static_cast<uint16_t>(settings_get(SettingsField::melodic_note_duration));
  ExerciseStats& stats = melodic_stats;
  exercise_start(stats, "Melodic Intervals");

  Question q = no_question(ExerciseKind::MELODIC, 2, reference, duration);
  Answer answer = Answer::NONE;
  for (;;) {
    if (question_done(q)) next_pair(q, width);
    // The first note: sounded, then shown or asked until it is dealt with.
    for (;;) {
      note_on(q.notes[0]);
      if (q.current > 0) {
        mark_key(q.notes[0]);
        break;
      }
      answer = answer_note(MELODIC_FIRST, q, stats, PROMPT_FIRST);
      if (answer != Answer::REPEAT) break;
    }
    delay_hundredths(q.note_duration);
    note_off(q.notes[0]);
    if (answer == Answer::ESCAPE) break;

    note_on(q.notes[1]);
    answer = answer_note(MELODIC_SECOND, q, stats, PROMPT_SECOND);
    after_second_note(MELODIC_SECOND, q, answer, stats);
    if (answer == Answer::ESCAPE) break;
  }
  exercise_end(ExerciseKind::MELODIC, stats);
}

void run_harmonic_intervals() {
  const int width = RANGE_WIDTHS[settings_get(SettingsField::harmonic_range) & 3];
  const bool reference = settings_get(SettingsField::harmonic_reference) != 0;
  ExerciseStats& stats = harmonic_stats;
  exercise_start(stats, "Harmonic Intervals");

  Question q = no_question(ExerciseKind::HARMONIC, 2, reference, 0);
  Answer answer = Answer::NONE;
  for (;;) {
    if (question_done(q)) next_pair(q, width);
    // The first key chosen is the lower note when the interval rises.
    const bool rising = q.notes[1] >= q.notes[0];
    for (;;) {
      question_notes_on(q);
      if (q.current > 0) {
        mark_key(q.notes[0]);
        break;
      }
      answer = answer_note(HARMONIC_FIRST, q, stats, rising ? PROMPT_LOWER : PROMPT_HIGHER);
      if (answer != Answer::REPEAT) break;
    }
    if (answer == Answer::ESCAPE) break;

    answer = answer_note(HARMONIC_SECOND, q, stats, rising ? PROMPT_HIGHER : PROMPT_LOWER);
    after_second_note(HARMONIC_SECOND, q, answer, stats);
    if (answer == Answer::ESCAPE) break;
  }
  exercise_end(ExerciseKind::HARMONIC, stats);
}
