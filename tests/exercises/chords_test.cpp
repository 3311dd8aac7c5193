// Whole runs of the three- and four-note chord exercises.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "exercises/exercise.h"
#include "exercises/piano.h"
#include "session.h"

namespace {

using namespace session;

// "+a +b +c" / "-a -b -c" for a chord.
std::string all_on(const std::vector<int>& c) {
  // The separator depends on whether anything has been written yet, so {1, 5, 8} gives "+1 +5 +8"
  // with no blank at either end. The result is compared as text with what notes_text returns, so
  // the spacing matters.
  std::string s;
  for (int k : c) s += (s.empty() ? "+" : " +") + std::to_string(k);
  return s;
}
std::string all_off(const std::vector<int>& c) {
  std::string s;
  for (int k : c) s += (s.empty() ? "-" : " -") + std::to_string(k);
  return s;
}

// The chords asked, one per question, from the turns at the note entry.
std::vector<std::vector<int>> chords_of(const std::vector<Turn>& turns) {
  // Consecutive chords never share their lowest key (the pick history).
  std::vector<std::vector<int>> out;
  for (const Turn& t : turns) {
    // Turns without a prompt, such as those at a retry question or a message, are not note entries
    // and would confuse the comparison below. A chord takes several note entries, and they
    // collapse into one because their question equals the last one kept.
    if (t.prompt.empty()) continue;
    if (out.empty() || out.back() != t.question) out.push_back(t.question);
  }
  return out;
}

// The gaps in semitones between neighbouring keys, from the lowest up. The chord needs at least
// three keys. A triad gets 0 as its third gap: {1, 5, 8} gives {4, 3, 0}, while {1, 4, 7, 10}
// gives {3, 3, 3}.
std::array<int, 3> steps(const std::vector<int>& c) {
  return {c[1] - c[0], c[2] - c[1], c.size() == 4 ? c[3] - c[2] : 0};
}

// In order: major in root position, first and second inversion, minor in the same three, then the
// diminished and the augmented triad. An inversion moves the lowest note up an octave, so {4, 3}
// becomes {3, 12 - 7} = {3, 5}.
const std::set<std::array<int, 3>> TRIAD_SHAPES = {{4, 3, 0}, {3, 5, 0}, {5, 4, 0}, {3, 4, 0},
                                                    {4, 5, 0}, {5, 3, 0}, {3, 3, 0}, {4, 4, 0}};
// Four positions each of the dominant, major, minor and half-diminished seventh, then the
// diminished seventh. The last has one shape only, because its inversions repeat the same gaps: 12
// - 9 is 3 again. That makes 4 * 4 + 1 = 17.
const std::set<std::array<int, 3>> SEVENTH_SHAPES = {
    {4, 3, 3}, {3, 3, 2}, {3, 2, 4}, {2, 4, 3}, {4, 3, 4}, {3, 4, 1}, {4, 1, 4}, {1, 4, 3}, {3, 4, 3},
    {4, 3, 2}, {3, 2, 3}, {2, 3, 4}, {3, 3, 4}, {3, 4, 2}, {4, 2, 3}, {2, 3, 3}, {3, 3, 3}};

const char* const CHORD_PROMPTS[4] = {
    "Use arrow keys or mouse to select chord's LOWEST note",
    "Use arrow keys or mouse to select chord's SECOND note",
    "Use arrow keys or mouse to select chord's THIRD note",
    "Use arrow keys or mouse to select chord's FOURTH note",
};

// Counts from 0, so the result also indexes the chord's keys in Turn::question. A text that is not
// exactly one of the four prompts gives -1.
int prompt_number(const std::string& p) {
  for (int i = 0; i < 4; ++i) {
    if (p == CHORD_PROMPTS[i]) return i;
  }
  return -1;
}

TEST(ThreeNotes, AnsweredEveryWay) {
  Session m;
  User user(m, Kind::CHORD, 3);
  user.then({Act::RIGHT_KEYS, Act::RIGHT_CLICK, Act::RIGHT_KEYS,                           // 1
             Act::WRONG_KEYS, Act::YES, Act::RIGHT_KEYS, Act::RIGHT_KEYS, Act::RIGHT_KEYS,   // 2
             Act::RIGHT_CLICK, Act::WRONG_CLICK, Act::NO, Act::RIGHT_KEYS,               // 3
             Act::RIGHT_KEYS, Act::RIGHT_KEYS, Act::WRONG_KEYS, Act::NO_CLICK,           // 4
             Act::SPACE, Act::RIGHT_KEYS, Act::HELP, Act::CLOSE_HELP, Act::RIGHT_KEYS,   // 5
             Act::RIGHT_KEYS,                                                            //   5
             Act::RIGHT_CLICK, Act::ESC, Act::ANY_KEY});                                 // 6
  // With the reference off the lowest note is asked too, so a triad takes three right answers.
  session::run(
      m, user, [] { settings_set(SettingsField::three_note_reference, 0); }, run_three_note_chords);

  // Chords 1, 2 and 5 count as right. Chord 2 had a wrong answer but was retried with YES, which
  // is also the single retry; chords 3 and 4 were given up with NO.
  EXPECT_EQ(three_note_stats.right, 3);
  EXPECT_EQ(three_note_stats.tries, 5) << "one try per chord; the chord left with ESC is not counted";
  EXPECT_EQ(three_note_stats.retries, 1);

  const auto c = chords_of(user.turns());
  // Five finished chords and the one left with ESC.
  ASSERT_EQ(c.size(), 6u);
  for (const auto& chord : c) {
    ASSERT_EQ(chord.size(), 3u);
    EXPECT_TRUE(TRIAD_SHAPES.count(steps(chord)));
    EXPECT_GE(chord[0], 1);
    EXPECT_LE(chord[0], 13);
  }
  std::string e;
  e = seq({all_on(c[0]), all_off(c[0])});
  // YES: the chord is switched off and struck again.
  e = seq({e, all_on(c[1]), all_off(c[1]), all_on(c[1]), all_off(c[1])});
  // NO on the middle note: struck again without an off, the top note asked.
  e = seq({e, all_on(c[2]), all_on(c[2]), all_off(c[2])});
  // NO on the top note: off, struck and shown for a second, off; then off
  // again as the chord is done.
  e = seq({e, all_on(c[3]), all_off(c[3]), all_on(c[3]), all_off(c[3]), all_off(c[3])});
  // SPACE strikes it again; help switches it off, then it is struck again.
  e = seq({e, all_on(c[4]), all_on(c[4]), all_off(c[4]), all_on(c[4]), all_off(c[4])});
  // ESC switches it off.
  e = seq({e, all_on(c[5]), all_off(c[5])});
  const std::vector<Note> notes = notes_of(m);
  EXPECT_EQ(notes_text(notes), e);
  // Each strike or release of a triad is three consecutive entries, so i is the first note of a
  // group and i + 2 its last. Both note-ons and note-offs pass through these checks.
  for (size_t i = 0; i < notes.size(); i += 3) {
    EXPECT_EQ(notes[i].time_us, notes[i + 2].time_us) << "a chord's notes go out together";
    EXPECT_EQ(notes[i].velocity, 127);
  }
  // The demonstration after a NO on the top note lasts one second.
  const size_t demo = 6 + 12 + 9 + 6;
  // The sum counts the notes before the demonstration: 6 for chord 1, 12 for chord 2, 9 for chord
  // 3 and 6 for the first on and off of chord 4. So notes[33] starts the demonstration and
  // notes[36] ends it, with two hundredths of leeway.
  EXPECT_GE(hundredths(notes[demo].time_us, notes[demo + 3].time_us), 100);
  EXPECT_LE(hundredths(notes[demo].time_us, notes[demo + 3].time_us), 102);

  // Prompts by the note asked, the cursor starting on the note below (shown).
  for (const Turn& t : user.turns()) {
    if (t.prompt.empty()) continue;
    const int i = prompt_number(t.prompt);
    ASSERT_GE(i, 0) << t.prompt;
    ASSERT_LT(i, 3);
    EXPECT_EQ(t.correct, t.question[static_cast<size_t>(i)]);
    if (i > 0) {
      EXPECT_EQ(t.start, t.question[static_cast<size_t>(i - 1)]);
      EXPECT_TRUE(has(t.marked, t.start));
    } else {
      EXPECT_TRUE(t.marked.empty());
    }
  }
  // The retry texts follow the note asked.
  std::vector<std::string> texts;
  for (const Turn& t : user.turns()) {
    if (!t.retry_text.empty()) texts.push_back(t.retry_text);
  }
  // One text for each wrong answer in the script: the first note of chord 2, the second of chord 3
  // and the third of chord 4.
  EXPECT_EQ(texts, (std::vector<std::string>{"Wrong first note|Retry?", "Wrong second note|Retry?",
                                             "Wrong third note|Retry?"}));
  // A given-up middle note is shown when the top note is asked.
  const Turn& after_no = user.turns()[11];
  // Each scripted act has its own turn, so index 11 is the RIGHT_KEYS after the NO in chord 3.
  // Adding or removing an act before it shifts this index.
  EXPECT_EQ(after_no.prompt, CHORD_PROMPTS[2]);
  EXPECT_TRUE(has(after_no.marked, c[2][1]));
  const Turn& esc = user.turns()[user.turns().size() - 2];
  // The last turn is ANY_KEY, so the one before it is the ESC. By then five chords are done: 3
  // right of 5, and 1 retry over 5 tries gives 0.20.
  EXPECT_EQ(esc.score, "3 of 5 (60.00%)   ");
  EXPECT_EQ(esc.average, "0.20");
}

TEST(ThreeNotes, OneTypeWithTheReferenceShown) {
  Session m;
  User user(m, Kind::CHORD, 3);
  user.then({Act::RIGHT_KEYS, Act::RIGHT_KEYS, Act::WRONG_CLICK, Act::YES, Act::RIGHT_CLICK,
             Act::RIGHT_KEYS, Act::RIGHT_KEYS, Act::RIGHT_KEYS, Act::ESC_CLICK, Act::ANY_KEY});
  session::run(
      m, user,
      [] {
        // Every triad type but the minor second inversion is switched off, which leaves {5, 3, 0}
        // as the only possible shape. The reference setting is not touched here.
        for (SettingsField f : {SettingsField::major_root, SettingsField::major_first_inversion,
                                SettingsField::major_second_inversion, SettingsField::minor_root,
                                SettingsField::minor_first_inversion, SettingsField::diminished_triad,
                                SettingsField::augmented_triad}) {
          settings_set(f, 0);
        }
      },
      run_three_note_chords);
  // With the lowest note given, a chord takes two right answers. The fourth chord is left by
  // ESC_CLICK and is not counted.
  EXPECT_EQ(three_note_stats.tries, 3);
  EXPECT_EQ(three_note_stats.right, 3) << "a YES does not make the chord count as not right";
  EXPECT_EQ(three_note_stats.retries, 1);
  for (const Turn& t : user.turns()) {
    if (t.prompt.empty()) continue;
    EXPECT_NE(prompt_number(t.prompt), 0) << "the lowest note is never asked";
    EXPECT_EQ(steps(t.question), (std::array<int, 3>{5, 3, 0}));
    EXPECT_TRUE(has(t.marked, t.question[0])) << "the reference note is shown";
  }
  EXPECT_EQ(user.turns()[0].prompt, CHORD_PROMPTS[1]);
  EXPECT_EQ(user.turns()[0].start, user.turns()[0].question[0]);
}

TEST(FourNotes, DiminishedSeventhsAndTheTopNoteGivenUp) {
  Session m;
  User user(m, Kind::CHORD, 4);
  user.then({Act::RIGHT_KEYS, Act::RIGHT_KEYS, Act::RIGHT_CLICK, Act::RIGHT_KEYS,  // 1
             Act::RIGHT_KEYS, Act::RIGHT_KEYS, Act::RIGHT_KEYS, Act::WRONG_KEYS, Act::NO,  // 2
             Act::ESC_CLICK, Act::ANY_KEY});                                      // 3
  session::run(
      m, user,
      [] {
        // The reference goes off so that all four notes are asked, and only the diminished seventh
        // stays tagged.
        settings_set(SettingsField::four_note_reference, 0);
        settings_set(SettingsField::dominant_seventh, 0);
        settings_set(SettingsField::major_seventh, 0);
        settings_set(SettingsField::minor_seventh, 0);
        settings_set(SettingsField::half_diminished_seventh, 0);
      },
      run_four_note_chords);
  EXPECT_EQ(four_note_stats.tries, 2);
  EXPECT_EQ(four_note_stats.right, 1);
  const auto c = chords_of(user.turns());
  ASSERT_EQ(c.size(), 3u);
  for (const auto& chord : c) {
    EXPECT_EQ(steps(chord), (std::array<int, 3>{3, 3, 3}));
    EXPECT_LE(chord[0], 13);
  }
  // The second chord ends like a triad whose top note is given up: off, struck again as the
  // demonstration, off, and off once more when the chord is done.
  const std::string e = seq({all_on(c[0]), all_off(c[0]), all_on(c[1]), all_off(c[1]), all_on(c[1]),
                              all_off(c[1]), all_off(c[1]), all_on(c[2]), all_off(c[2])});
  EXPECT_EQ(notes_text(notes_of(m)), e);
  EXPECT_EQ(user.turns()[8].retry_text, "Wrong fourth note|Retry?");
  std::vector<int> prompts;
  for (const Turn& t : user.turns()) {
    if (!t.prompt.empty()) prompts.push_back(prompt_number(t.prompt));
  }
  // Two chords asked through all four notes, then the third left at its first prompt. The wrong
  // fourth note adds no second prompt, since NO ends the chord.
  EXPECT_EQ(prompts, (std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3, 0}));
}

TEST(FourNotes, EveryTaggedShapeWithTheReference) {
  Session m;
  User user(m, Kind::CHORD, 4);
  // Three answers per chord are enough because the reference note is given.
  for (int chord = 0; chord < 40; ++chord) user.then({Act::RIGHT_CLICK, Act::RIGHT_CLICK, Act::RIGHT_CLICK});
  user.then({Act::ESC, Act::ANY_KEY});
  session::run(m, user, [] {}, run_four_note_chords);
  EXPECT_EQ(four_note_stats.tries, 40);
  EXPECT_EQ(four_note_stats.right, 40);
  std::set<std::array<int, 3>> seen;
  for (const Turn& t : user.turns()) {
    if (t.prompt.empty()) continue;
    EXPECT_NE(prompt_number(t.prompt), 0);
    EXPECT_TRUE(SEVENTH_SHAPES.count(steps(t.question)));
    EXPECT_LE(t.question[3], 25);
    seen.insert(steps(t.question));
  }
  // Forty random draws need not hit every shape, so the test asks for more than ten rather than
  // for all seventeen.
  EXPECT_GT(seen.size(), 10u) << "the types are drawn among all seventeen";
}

// With no chord type tagged the exercise does not start.
struct Untagged {
  const char* name;
  void (*run)();
  // Must name every type the exercise can draw from; with one left tagged the exercise would start
  // instead of showing the message.
  std::vector<SettingsField> fields;
};

TEST(Chords, NoTypeTaggedIsRefusedWithAMessage) {
  const Untagged cases[] = {
      {"three notes",
       run_three_note_chords,
       {SettingsField::major_root, SettingsField::major_first_inversion, SettingsField::major_second_inversion,
        SettingsField::minor_root, SettingsField::minor_first_inversion, SettingsField::minor_second_inversion,
        SettingsField::diminished_triad, SettingsField::augmented_triad}},
      {"four notes",
       run_four_note_chords,
       {SettingsField::dominant_seventh, SettingsField::major_seventh, SettingsField::minor_seventh,
        SettingsField::half_diminished_seventh, SettingsField::diminished_seventh}},
  };
  for (const Untagged& u : cases) {
    SCOPED_TRACE(u.name);
    Session m;
    User user(m, Kind::CHORD, 3);
    user.then(Act::MESSAGE);
    std::vector<uint8_t> before;
    const Shot end = session::run(
        m, user,
        [&] {
          for (SettingsField f : u.fields) settings_set(f, 0);
          // Text on the screen makes the later comparison meaningful: the message must give back
          // what it covered. The snapshot has to come after the text and before the exercise runs.
          screen_write_text(0x17, 12, 10, "the main screen");
          before = shot(m).cells;
        },
        u.run);
    // A single turn, the message itself, shows that no note was ever asked.
    ASSERT_EQ(user.turns().size(), 1u);
    EXPECT_EQ(user.turns()[0].retry_text, "At least one type of chord|must be tagged!");
    EXPECT_TRUE(m.midi().empty());
    EXPECT_EQ(end.cells, before) << "nothing drawn: no exercise screen, no score screen";
  }
}

}  // namespace
