// Random notes: groups of 4 to 9 notes played like a melody.
#include "exercises/exercise.h"
#include "exercises/focus.h"
#include "exercises/piano.h"
#include "exercises/question.h"
#include "base/help_pages.h"
#include "base/settings.h"
#include "log/result_items.h"
#include "tui/dos.h"

namespace {

// Semitones above the tonic of the major scale's degrees 0..14.
constexpr int MAJOR_SCALE[15] = {0, 2, 4, 5, 7, 9, 11, 12, 14, 16, 17, 19, 21, 23, 24};

constexpr int MAX_GROUP = MAX_QUESTION_NOTES;
constexpr int PROMPT_FIRST = 7;  // prompts 7..15: first .. ninth note

// The values a group's notes are drawn from.
struct GroupRange {
  int lo, hi;      // range of the values drawn
  bool chromatic;  // values are keys; otherwise scale degrees over a tonic
};

// A value of the range: uniformly, or in focus mode by the box of the degree.
int draw_value(const GroupRange& range) {
  const int span = range.hi - range.lo + 1;
  if (!focus_enabled()) return random_next() % span + range.lo;
  return range.lo + focus_draw(ExerciseKind::RANDOM, span, [&](int i) {
           return degree_item(range.lo + i, range.chromatic);
         });
}

// A new group of notes, no note repeating its predecessor, moved down as a
// whole when it reaches above the keyboard.
void make_group(const GroupRange& range, Question& g) {
  const int tonic = pick_key(0, 8);
  for (int i = 0; i < g.count; ++i) {
    unmark_key(g.notes[i]);
    int degree, v;
    do {
      degree = draw_value(range);
      v = range.chromatic ? degree : MAJOR_SCALE[degree] + tonic;
    } while (i > 0 && v == g.notes[i - 1]);
    g.notes[i] = v;
    g.degrees[i] = degree;
  }
  int highest = 0;
  for (int i = 0; i < g.count; ++i) highest = g.notes[i] > highest ? g.notes[i] : highest;
  if (highest > HIGHEST_KEY) {
    for (int i = 0; i < g.count; ++i) g.notes[i] -= highest - HIGHEST_KEY;
  }
}

// The group played note after note, the notes before marked_below marked.
void play_group(const Question& g, int marked_below) {
  for (int i = 0; i < g.count; ++i) {
    note_on(g.notes[i]);
    if (i < marked_below) mark_key(g.notes[i]);
    delay_hundredths(g.note_duration);
    note_off(g.notes[i]);
  }
}

// NO on a note: the group is played again for the next one, which marks the
// given-up note; after the last note it is played with every note marked,
// then a pause.
void show_group_given_up(const Question& g) {
  if (g.current < g.count - 1) return;
  play_group(g, g.count);
  delay_hundredths(QUESTION_PAUSE);
}

// No note sounds while one is asked; a repeat request counts nothing.
constexpr AnswerPolicy RANDOM_NOTES{.help_page = HELP_RANDOM,
                                    .plain_retry_text = true,
                                    .sounding = Sounding::NONE,
                                    .replay_after_give_up = true,
                                    .show_given_up = show_group_given_up};

}  // namespace

void run_random_notes() {
  int group_index = settings_get(SettingsField::random_group);
  if (group_index > MAX_GROUP - 4) group_index = MAX_GROUP - 4;  // at most nine notes
  const bool two_octaves = settings_get(SettingsField::random_range) != 0;
  GroupRange range{};
  range.chromatic = settings_get(SettingsField::random_chromatic) != 0;
  if (range.chromatic) {
    range.lo = two_octaves ? 1 : 8;
    range.hi = two_octaves ? 25 : 20;
  } else {
    range.lo = 0;
    range.hi = two_octaves ? 14 : 7;
  }
  const bool reference = settings_get(SettingsField::random_reference) != 0;
  const auto duration = static_cast<uint16_t>(settings_get(SettingsField::random_note_duration));
  ExerciseStats& stats = random_stats;
  exercise_start(stats, "Random Notes");

  Question g = no_question(ExerciseKind::RANDOM, group_index + 4, reference, duration);
  g.chromatic = range.chromatic;
  Answer answer = Answer::NONE;
  for (;;) {
    if (question_done(g)) {
      make_group(range, g);
      begin_question(g);
    }
    if (answer == Answer::REPEAT || g.current == g.start) play_group(g, g.current);
    answer = answer_note(RANDOM_NOTES, g, stats, PROMPT_FIRST + g.current);
    if (question_done(g)) end_question(RANDOM_NOTES, g, stats);
    if (answer == Answer::ESCAPE) break;
  }
  exercise_end(ExerciseKind::RANDOM, stats);
}
