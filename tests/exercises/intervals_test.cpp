// Whole runs of the melodic and harmonic interval exercises: what is played
// and when, what is counted and shown, as a scripted user answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "exercises/exercise.h"
#include "exercises/piano.h"
#include "session.h"

namespace {

using namespace session;

constexpr uint64_t HUNDREDTH = 10000;  // microseconds

// The gap between two captured notes in hundredths, rounded.
long gap(const Note& a, const Note& b) {
  return static_cast<long>((b.time_us - a.time_us + HUNDREDTH / 2) / HUNDREDTH);
}

// Durations are measured on the DOS clock, whose first reading after an
// input may round up by a hundredth or two: allow that.
#define EXPECT_HUNDREDTHS(actual, expected)                 \
  do {                                                      \
    const long a_ = static_cast<long>(actual);              \
    EXPECT_GE(a_, static_cast<long>(expected));             \
    EXPECT_LE(a_, static_cast<long>(expected) + 2);         \
  } while (0)

// Every note message is on channel 1 at velocity 127.
void expect_plain_notes(const std::vector<Note>& notes) {
  for (const Note& n : notes) {
    EXPECT_EQ(n.status, n.on ? 0x90 : 0x80);
    EXPECT_EQ(n.velocity, 127);
    EXPECT_GE(n.key, 1);
    EXPECT_LE(n.key, 25);
  }
}

const std::string SECOND_PROMPT = "Use arrow keys or mouse to select second note";
const std::string FIRST_PROMPT = "Use arrow keys or mouse to select first note";
const std::string LOWER_PROMPT = "Use arrow keys or mouse to select LOWER note";
const std::string HIGHER_PROMPT = "Use arrow keys or mouse to select HIGHER note";

// ---- Melodic intervals

TEST(Melodic, WithTheReferenceOnlyTheSecondNoteIsAsked) {
  Session m;
  User user(m, Kind::MELODIC);
  user.then({Act::RIGHT_KEYS,                            // 1
             Act::WRONG_KEYS, Act::YES, Act::RIGHT_CLICK,  // 2
             Act::WRONG_CLICK, Act::NO,                  // 3
             Act::SPACE, Act::RIGHT_KEYS,                // 4
             Act::HELP, Act::CLOSE_HELP, Act::RIGHT_KEYS,  // 5
             Act::ESC, Act::ANY_KEY});                   // 6
  session::run(m, user, [] {}, run_melodic_intervals);

  EXPECT_EQ(melodic_stats.right, 4);
  EXPECT_EQ(melodic_stats.tries, 5);
  EXPECT_EQ(melodic_stats.retries, 2) << "a YES and a SPACE";

  // Each question: the first note shown and sounded for the note duration,
  // then the second note while it is asked.
  std::vector<std::pair<int, int>> questions;  // by note-entry turn
  std::string expected;
  for (const Turn& t : user.turns()) {
    if (t.prompt.empty()) continue;
    EXPECT_EQ(t.prompt, SECOND_PROMPT);
    EXPECT_TRUE(has(t.marked, t.start)) << "the reference note is marked";
    const int f = t.start, s = t.correct;
    EXPECT_LE(std::abs(s - f), 12);
    EXPECT_TRUE(f > 12 ? s < f : s > f) << f << " " << s;
    questions.push_back({f, s});
    expected = seq({expected, on(f), off(f), on(s), off(s)});
    if (t.act == Act::WRONG_CLICK) {
      expected = seq({expected, on(f), off(f), on(s), off(s)});  // the demonstration after NO
    }
  }
  ASSERT_EQ(questions.size(), 9u);
  const std::vector<Note> notes = notes_of(m);
  EXPECT_EQ(notes_text(notes), expected);
  expect_plain_notes(notes);

  // The first note lasts the note duration (100 by default).
  EXPECT_EQ(gap(notes[0], notes[1]), 100);
  EXPECT_EQ(notes[1].time_us, notes[2].time_us) << "the second note follows at once";
  // After a right answer: one second's pause before the next question.
  EXPECT_EQ(gap(notes[3], notes[4]), 100);
  // The demonstration after NO (question 3, after 4 + 8 + 4 messages):
  // the first note for 50 hundredths, the second for 100.
  EXPECT_EQ(gap(notes[16], notes[17]), 50);
  EXPECT_EQ(notes[17].time_us, notes[18].time_us);
  EXPECT_EQ(gap(notes[18], notes[19]), 100);

  // The retry dialog names the second note.
  for (const Turn& t : user.turns()) {
    if (t.act == Act::YES || t.act == Act::NO) {
      EXPECT_EQ(t.retry_text, "Wrong second note|Retry?");
    }
  }
  // The score line as it stood when ESC was pressed.
  const Turn& esc = user.turns()[user.turns().size() - 2];
  ASSERT_EQ(esc.act, Act::ESC);
  EXPECT_EQ(esc.score, "4 of 5 (80.00%)   ");
  EXPECT_EQ(esc.average, "0.40");
  // ESC on the second note: it is switched off, and the one-second pause
  // still runs before the score screen.
  EXPECT_HUNDREDTHS(hundredths(notes.back().time_us, user.turns().back().time_us), 100);
}

TEST(Melodic, WithoutTheReferenceBothNotesAreAskedAndRepeatsCount) {
  Session m;
  User user(m, Kind::MELODIC);
  user.then({Act::RIGHT_CLICK, Act::RIGHT_KEYS,                           // 1
             Act::WRONG_KEYS, Act::YES, Act::RIGHT_KEYS, Act::RIGHT_KEYS,  // 2
             Act::WRONG_CLICK, Act::NO, Act::RIGHT_KEYS,                 // 3
             Act::SPACE, Act::RIGHT_KEYS, Act::SPACE_CLICK, Act::RIGHT_KEYS,  // 4
             Act::HELP, Act::CLOSE_HELP, Act::RIGHT_CLICK, Act::ESC, Act::ANY_KEY});  // 5
  session::run(
      m, user,
      [] {
        settings_set(SettingsField::melodic_reference, 0);
        settings_set(SettingsField::melodic_range, 0);
        settings_set(SettingsField::melodic_note_duration, 50);
      },
      run_melodic_intervals);

  EXPECT_EQ(melodic_stats.right, 8);
  EXPECT_EQ(melodic_stats.tries, 9);
  EXPECT_EQ(melodic_stats.retries, 3) << "one YES and two SPACEs; help counts nothing";

  // The questions' keys, from the turns asking for the second note.
  std::vector<std::pair<int, int>> q;
  for (const Turn& t : user.turns()) {
    if (t.prompt == SECOND_PROMPT && (q.empty() || q.back() != std::make_pair(t.start, t.correct))) {
      q.push_back({t.start, t.correct});
      EXPECT_LE(std::abs(t.correct - t.start), 7) << "half an octave is 7 semitones";
      EXPECT_TRUE(has(t.marked, t.start)) << "the first note stays marked";
    }
  }
  ASSERT_EQ(q.size(), 5u);
  std::string expected;
  auto [f, s] = q[0];
  expected = seq({on(f), off(f), on(s), off(s)});
  std::tie(f, s) = q[1];  // wrong first note, YES: switched off for the dialog
  expected = seq({expected, on(f), off(f), on(f), off(f), on(s), off(s)});
  std::tie(f, s) = q[2];  // wrong first note, NO: off for the dialog, on again
  expected = seq({expected, on(f), off(f), on(f), off(f), on(s), off(s)});
  std::tie(f, s) = q[3];  // SPACE strikes the first note again without an off
  expected = seq({expected, on(f), on(f), off(f), on(s), off(s), on(f), off(f), on(s), off(s)});
  std::tie(f, s) = q[4];  // help switches the first note off
  expected = seq({expected, on(f), off(f), on(f), off(f), on(s), off(s)});
  const std::vector<Note> notes = notes_of(m);
  EXPECT_EQ(notes_text(notes), expected);
  expect_plain_notes(notes);

  for (const Turn& t : user.turns()) {
    if (t.act == Act::YES || t.act == Act::NO) {
      EXPECT_EQ(t.retry_text, "Wrong first note|Retry?");
    }
    if (!t.prompt.empty() && t.prompt != SECOND_PROMPT) {
      EXPECT_EQ(t.prompt, FIRST_PROMPT);
    }
  }
  // The first note goes on sounding for 50 hundredths after it was answered.
  EXPECT_HUNDREDTHS(hundredths(user.turns()[0].time_us, notes[1].time_us), 50);
  // The score line is refreshed after the second note: when ESC came, the
  // first note's right answer of question 5 was counted but not shown yet.
  const Turn& esc = user.turns()[user.turns().size() - 2];
  EXPECT_EQ(esc.score, "7 of 8 (87.50%)   ");
  EXPECT_EQ(esc.average, "0.38");
}

TEST(Melodic, EscapeOnTheFirstNoteLetsItSoundItsDurationAndEndsAtOnce) {
  Session m;
  User user(m, Kind::MELODIC);
  user.then({Act::ESC_CLICK, Act::ANY_KEY});
  session::run(
      m, user,
      [] {
        settings_set(SettingsField::melodic_reference, 0);
        settings_set(SettingsField::melodic_note_duration, 70);
      },
      run_melodic_intervals);
  const std::vector<Note> notes = notes_of(m);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_HUNDREDTHS(hundredths(user.turns()[0].time_us, notes[1].time_us), 70);
  // No pause after the note: the score screen comes at once.
  EXPECT_LE(hundredths(notes[1].time_us, user.turns().back().time_us), 2);
  EXPECT_EQ(melodic_stats.tries, 0);
  EXPECT_EQ(user.turns()[0].score, std::string(18, ' '));
  EXPECT_EQ(user.turns()[0].average, "    ");
}

TEST(Melodic, ScreenLayoutWhileRunning) {
  Session m;
  User user(m, Kind::MELODIC);
  std::vector<Shot> turns;
  user.on_turn = [&](const Turn&) { turns.push_back(shot(m)); };
  user.then({Act::ESC, Act::ANY_KEY});
  session::run(
      m, user, [&] { screen_clear_area(0x17, 0, 0, 24, 79); }, run_melodic_intervals);
  ASSERT_EQ(turns.size(), 1u);
  const Shot& s = turns[0];
  EXPECT_EQ(s.text(18, 31, 17), "Melodic Intervals");
  std::string labels(80, ' ');
  labels.replace(4, 6, "Score:");
  labels.replace(32, 14, "Retry Average:");
  labels.replace(54, 13, "Elapsed Time:");
  labels.replace(68, 8, "00:00:01");  // the reference note has sounded for a second
  EXPECT_EQ(s.text(19, 2, 76), labels.substr(2, 76));
  EXPECT_EQ(trim(s.row(20)), SECOND_PROMPT);
  EXPECT_EQ(s.text(21, 14, 16), "SPACE BAR Repeat");
  EXPECT_EQ(s.attr(19, 4), 0x03);
  EXPECT_EQ(s.attr(19, 3), 0x03) << "rows 19-21 from column 3 are cleared in the text colour";
  EXPECT_EQ(s.attr(19, 2), 0x17) << "column 2 is left as it was";
  EXPECT_EQ(s.attr(19, 77), 0x17);
}

// ---- Harmonic intervals

TEST(Harmonic, BothNotesSoundTogetherWhileBothAreAsked) {
  Session m;
  User user(m, Kind::HARMONIC);
  user.then({Act::RIGHT_KEYS, Act::RIGHT_CLICK,                                  // 1
             Act::WRONG_KEYS, Act::YES_CLICK, Act::RIGHT_KEYS, Act::RIGHT_KEYS,    // 2
             Act::WRONG_CLICK, Act::NO_CLICK, Act::RIGHT_KEYS,                   // 3
             Act::RIGHT_CLICK, Act::WRONG_KEYS, Act::NO,                         // 4
             Act::HELP_CLICK, Act::CLOSE_HELP, Act::RIGHT_KEYS, Act::HELP,       // 5
             Act::CLOSE_HELP, Act::RIGHT_KEYS,                                   //   5
             Act::SPACE, Act::RIGHT_KEYS, Act::ESC, Act::ANY_KEY});              // 6
  session::run(
      m, user, [] { settings_set(SettingsField::harmonic_reference, 0); }, run_harmonic_intervals);

  EXPECT_EQ(harmonic_stats.right, 9);
  EXPECT_EQ(harmonic_stats.tries, 11);
  EXPECT_EQ(harmonic_stats.retries, 1) << "only the YES; SPACE and help count nothing";

  // The question keys (first chosen, second chosen) by turn.
  std::vector<std::pair<int, int>> q;
  for (const Turn& t : user.turns()) {
    if (t.prompt.empty() || t.start == 0) continue;
    const int f = t.start, s = t.correct;
    if (q.empty() || q.back() != std::make_pair(f, s)) q.push_back({f, s});
    // The first key chosen is the lower note in the lower half of the keyboard.
    EXPECT_EQ(t.prompt, f <= 12 ? HIGHER_PROMPT : LOWER_PROMPT) << f << " " << s;
  }
  for (const Turn& t : user.turns()) {
    if (t.prompt.empty() || t.start != 0) continue;
    // Asking for the first note: LOWER from a key in the lower half.
    const bool lower = t.prompt == LOWER_PROMPT;
    EXPECT_TRUE(lower || t.prompt == HIGHER_PROMPT);
    EXPECT_EQ(lower, t.correct <= 12) << t.correct;
  }
  ASSERT_EQ(q.size(), 6u);
  auto both_on = [](std::pair<int, int> p) { return seq({on(p.first), on(p.second)}); };
  auto both_off = [](std::pair<int, int> p) { return seq({off(p.first), off(p.second)}); };
  std::string e;
  e = seq({both_on(q[0]), both_off(q[0])});
  // YES after a wrong first note: struck again with no off in between.
  e = seq({e, both_on(q[1]), both_on(q[1]), both_off(q[1])});
  // NO after a wrong first note: the interval is struck again.
  e = seq({e, both_on(q[2]), both_off(q[2]), both_on(q[2]), both_off(q[2])});
  // NO after a wrong second note: the demonstration.
  e = seq({e, both_on(q[3]), both_off(q[3]), both_on(q[3]), both_off(q[3])});
  // Help on the first note, then help on the second (off after the entry and
  // again before the help page).
  e = seq({e, both_on(q[4]), both_off(q[4]), both_on(q[4]), both_off(q[4]), both_off(q[4]),
           both_on(q[4]), both_off(q[4])});
  // SPACE on the first note, ESC on the second.
  e = seq({e, both_on(q[5]), both_on(q[5]), both_off(q[5])});
  const std::vector<Note> notes = notes_of(m);
  EXPECT_EQ(notes_text(notes), e);
  expect_plain_notes(notes);
  // The two notes of an interval start and stop at the same moment.
  for (size_t i = 0; i + 1 < notes.size(); i += 2) {
    EXPECT_EQ(notes[i].time_us, notes[i + 1].time_us) << "message " << i;
  }
  // The demonstration after a NO on the second note lasts one second.
  const size_t demo = 4 + 6 + 8 + 4;
  EXPECT_EQ(gap(notes[demo], notes[demo + 2]), 100);

  for (const Turn& t : user.turns()) {
    if (t.act == Act::YES_CLICK || t.act == Act::NO_CLICK) {
      EXPECT_EQ(t.retry_text, "Wrong first note|Retry?");
    }
    if (t.act == Act::NO) {
      EXPECT_EQ(t.retry_text, "Wrong second note|Retry?");
    }
  }
  // When ESC came, question 6's first note was counted but not shown yet.
  const Turn& esc = user.turns()[user.turns().size() - 2];
  EXPECT_EQ(esc.score, "8 of 10 (80.00%)  ");
  EXPECT_EQ(esc.average, "0.10");
  EXPECT_HUNDREDTHS(hundredths(notes.back().time_us, user.turns().back().time_us), 100);
}

TEST(Harmonic, WithTheReferenceTheFirstKeyIsShownAsSoonAsItSounds) {
  Session m;
  User user(m, Kind::HARMONIC);
  user.then({Act::RIGHT_CLICK, Act::WRONG_CLICK, Act::YES, Act::RIGHT_KEYS, Act::ESC, Act::ANY_KEY});
  session::run(m, user, [] {}, run_harmonic_intervals);
  EXPECT_EQ(harmonic_stats.tries, 2) << "one try per interval";
  EXPECT_EQ(harmonic_stats.right, 2);
  EXPECT_EQ(harmonic_stats.retries, 1);
  for (const Turn& t : user.turns()) {
    if (t.prompt.empty()) continue;
    EXPECT_NE(t.start, 0);
    EXPECT_TRUE(has(t.marked, t.start));
    EXPECT_EQ(t.marked.size(), 1u);
    EXPECT_EQ(t.prompt, t.start <= 12 ? HIGHER_PROMPT : LOWER_PROMPT);
  }
}

TEST(Harmonic, EscapeOnTheFirstNoteEndsAtOnce) {
  Session m;
  User user(m, Kind::HARMONIC);
  user.then({Act::ESC, Act::ANY_KEY});
  session::run(
      m, user, [] { settings_set(SettingsField::harmonic_reference, 0); }, run_harmonic_intervals);
  const std::vector<Note> notes = notes_of(m);
  ASSERT_EQ(notes.size(), 4u);
  EXPECT_EQ(notes_text(notes), seq({on(notes[0].key), on(notes[1].key), off(notes[0].key), off(notes[1].key)}));
  EXPECT_LE(hundredths(notes[3].time_us, user.turns().back().time_us), 2) << "no pause";
  EXPECT_EQ(harmonic_stats.tries, 0);
}

}  // namespace
