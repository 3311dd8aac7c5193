// Melodic intervals (two notes one after the other) and harmonic intervals
// (two notes at once).
#include "exercises/exercise.h"
#include "exercises/piano.h"
#include "base/help.h"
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

constexpr const char* WRONG_FIRST = "Wrong first note\nRetry?";
constexpr const char* WRONG_SECOND = "Wrong second note\nRetry?";

// A note found: counted as a right try and shown.
void count_right(ExerciseStats& stats, int key) {
  ++stats.tries;
  ++stats.right;
  mark_key(key);
}

// A new question: the last pair's keys no longer shown, a new pair chosen.
void next_pair(int& first, int& second, int width) {
  unmark_key(first);
  unmark_key(second);
  choose_interval_pair(first, second, width);
}

// The two keys of a harmonic interval, in the order they were chosen.
void both_on(int first, int second) {
  note_on(first);
  note_on(second);
}
void both_off(int first, int second) {
  note_off(first);
  note_off(second);
}

}  // namespace

void run_melodic_intervals() {
  const int width = RANGE_WIDTHS[settings_get(SettingsField::melodic_range) & 3];
  const bool reference = settings_get(SettingsField::melodic_reference) != 0;
  const auto duration = static_cast<uint16_t>(settings_get(SettingsField::melodic_note_duration));
  ExerciseStats& stats = melodic_stats;
  exercise_start(stats, "Melodic Intervals");

  int first = 0, second = 0;
  int16_t answer = 0;
  bool first_done = false;
  for (;;) {
    if (answer != ANSWER_REPEAT) {
      next_pair(first, second, width);
      first_done = false;
    }
    // The first note: sounded, then shown or asked until it is dealt with.
    for (;;) {
      note_on(first);
      if (reference || first_done) {
        mark_key(first);
        break;
      }
      answer = ask_note(first, 0, PROMPT_FIRST);
      if (answer == ANSWER_RIGHT) {
        count_right(stats, first);
      } else if (answer == ANSWER_WRONG) {
        note_off(first);
        if (ask_retry(WRONG_FIRST)) {
          ++stats.retries;
          answer = ANSWER_REPEAT;
        } else {
          ++stats.tries;
          mark_key(first);
          note_on(first);
        }
      } else if (answer == ANSWER_HELP) {
        note_off(first);
        show_help(HELP_MELODIC);
        answer = ANSWER_REPEAT;
      } else if (answer == ANSWER_REPEAT) {
        ++stats.retries;  // a repeat request is a second chance here
      }
      if (answer != ANSWER_REPEAT) break;
    }
    delay_hundredths(duration);
    note_off(first);
    if (answer == ANSWER_ESCAPE) break;

    first_done = true;
    note_on(second);
    answer = ask_note(second, first, PROMPT_SECOND);
    note_off(second);
    if (answer == ANSWER_RIGHT) {
      count_right(stats, second);
    } else if (answer == ANSWER_WRONG) {
      if (ask_retry(WRONG_SECOND)) {
        ++stats.retries;
        answer = ANSWER_REPEAT;
      } else {
        mark_key(first);
        note_on(first);
        delay_hundredths(50);
        note_off(first);
        mark_key(second);
        note_on(second);
        delay_hundredths(100);
        note_off(second);
        ++stats.tries;
      }
    } else if (answer == ANSWER_HELP) {
      show_help(HELP_MELODIC);
      answer = ANSWER_REPEAT;
    } else if (answer == ANSWER_REPEAT) {
      ++stats.retries;
    }
    show_score_line(stats);
    if (answer != ANSWER_REPEAT) delay_hundredths(QUESTION_PAUSE);
    if (answer == ANSWER_ESCAPE) break;
  }
  exercise_end(ExerciseKind::MELODIC, stats);
}

void run_harmonic_intervals() {
  const int width = RANGE_WIDTHS[settings_get(SettingsField::harmonic_range) & 3];
  const bool reference = settings_get(SettingsField::harmonic_reference) != 0;
  ExerciseStats& stats = harmonic_stats;
  exercise_start(stats, "Harmonic Intervals");

  int first = 0, second = 0;
  int16_t answer = 0;
  bool first_done = false;
  for (;;) {
    if (answer != ANSWER_REPEAT) {
      next_pair(first, second, width);
      first_done = false;
    }
    // The first key chosen is the lower note when the interval rises.
    const int first_prompt = second >= first ? PROMPT_LOWER : PROMPT_HIGHER;
    const int second_prompt = second >= first ? PROMPT_HIGHER : PROMPT_LOWER;
    for (;;) {
      both_on(first, second);
      if (reference || first_done) {
        mark_key(first);
        break;
      }
      answer = ask_note(first, 0, first_prompt);
      if (answer == ANSWER_RIGHT) {
        count_right(stats, first);
      } else if (answer == ANSWER_WRONG) {
        if (ask_retry(WRONG_FIRST)) {
          ++stats.retries;
          answer = ANSWER_REPEAT;
        } else {
          both_off(first, second);  // the interval is struck again
          both_on(first, second);
          ++stats.tries;
          mark_key(first);
        }
      } else if (answer == ANSWER_HELP) {
        both_off(first, second);
        show_help(HELP_HARMONIC);
        answer = ANSWER_REPEAT;
      }
      if (answer != ANSWER_REPEAT) break;
    }
    if (answer == ANSWER_ESCAPE) {
      both_off(first, second);
      break;
    }

    first_done = true;
    answer = ask_note(second, first, second_prompt);
    both_off(first, second);
    if (answer == ANSWER_RIGHT) {
      count_right(stats, second);
    } else if (answer == ANSWER_WRONG) {
      if (ask_retry(WRONG_SECOND)) {
        ++stats.retries;
        answer = ANSWER_REPEAT;
      } else {
        both_on(first, second);
        mark_key(first);
        mark_key(second);
        delay_hundredths(100);
        both_off(first, second);
        ++stats.tries;
      }
    } else if (answer == ANSWER_HELP) {
      both_off(first, second);
      show_help(HELP_HARMONIC);
      answer = ANSWER_REPEAT;
    }
    show_score_line(stats);
    if (answer != ANSWER_REPEAT) delay_hundredths(QUESTION_PAUSE);
    if (answer == ANSWER_ESCAPE) break;
  }
  exercise_end(ExerciseKind::HARMONIC, stats);
}
