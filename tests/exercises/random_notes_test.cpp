// Whole runs of the random-notes exercise.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "exercises/exercise.h"
#include "exercises/piano.h"
#include "session.h"

namespace {

using namespace session;

// "+a -a +b -b ...": a group played note after note.
std::string played(const std::vector<int>& g) {
  std::string s;
  for (int k : g) {
    if (!s.empty()) s += ' ';
    s += "+" + std::to_string(k) + " -" + std::to_string(k);
  }
  return s;
}

// The groups asked, one per group, from the note-entry turns.
std::vector<std::vector<int>> groups_of(const std::vector<Turn>& turns) {
  std::vector<std::vector<int>> out;
  int last_index = -1;
  for (const Turn& t : turns) {
    if (t.prompt.empty()) continue;
    int index = -1;
    for (int i = 7; i < ANSWER_PROMPT_COUNT; ++i) {
      if (t.prompt == answer_prompts[i]) index = i - 7;
    }
    // A new group starts when the prompt goes back to an earlier note; a
    // repeat asks the same note again.
    if (out.empty() || index < last_index) out.push_back(t.question);
    EXPECT_EQ(out.back(), t.question);
    last_index = index;
  }
  return out;
}

const std::set<int> SCALE = {0, 2, 4, 5, 7, 9, 11, 12, 14, 16, 17, 19, 21, 23, 24};

// Whether the notes are degrees of one major scale (a tonic below them).
bool diatonic(const std::vector<int>& g) {
  for (int tonic = -7; tonic <= 25; ++tonic) {
    bool all = true;
    for (int k : g) all = all && SCALE.count(k - tonic) != 0;
    if (all) return true;
  }
  return false;
}

TEST(RandomNotes, GroupsOfFourWithTheReference) {
  Session m;
  User user(m, Kind::RANDOM, 4);
  user.then({Act::RIGHT_KEYS, Act::RIGHT_CLICK, Act::RIGHT_KEYS,                        // 1
             Act::WRONG_KEYS, Act::YES, Act::RIGHT_KEYS, Act::RIGHT_KEYS, Act::RIGHT_KEYS,  // 2
             Act::RIGHT_CLICK, Act::WRONG_CLICK, Act::NO, Act::RIGHT_KEYS,              // 3
             Act::RIGHT_KEYS, Act::RIGHT_KEYS, Act::WRONG_KEYS, Act::NO,                // 4
             Act::HELP, Act::CLOSE_HELP, Act::ESC, Act::ANY_KEY});                      // 5
  session::run(
      m, user, [] { settings_set(SettingsField::random_note_duration, 30); }, run_random_notes);

  EXPECT_EQ(random_stats.tries, 12) << "one try per note asked, three per group";
  EXPECT_EQ(random_stats.right, 10);
  EXPECT_EQ(random_stats.retries, 1);

  const auto g = groups_of(user.turns());
  ASSERT_EQ(g.size(), 5u);
  for (const auto& group : g) {
    ASSERT_EQ(group.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_GE(group[i], 1);
      EXPECT_LE(group[i], 20) << "one octave above a tonic of F3 to C4";
      if (i > 0) {
        EXPECT_NE(group[i], group[i - 1]) << "no note repeats its predecessor";
      }
    }
    EXPECT_TRUE(diatonic(group));
  }
  std::string e;
  e = played(g[0]);
  e = seq({e, played(g[1]), played(g[1])});                 // YES: played again
  e = seq({e, played(g[2]), played(g[2])});                 // NO on a middle note: again
  e = seq({e, played(g[3]), played(g[3])});                 // NO on the last: the demonstration
  e = seq({e, played(g[4]), played(g[4])});                 // help: played again
  const std::vector<Note> notes = notes_of(m);
  EXPECT_EQ(notes_text(notes), e);
  // Each note sounds for the note duration and the next follows at once.
  for (size_t i = 0; i + 1 < 8; i += 2) {
    const long d = hundredths(notes[i].time_us, notes[i + 1].time_us);
    EXPECT_GE(d, 30);
    EXPECT_LE(d, 32);
    if (i + 2 < 8) {
      EXPECT_EQ(notes[i + 1].time_us, notes[i + 2].time_us);
    }
  }
  // After the demonstration: the pause of one second and the group's pause
  // of one second before the next group.
  const size_t demo_end = 8 + 16 + 16 + 15;
  const long pause = hundredths(notes[demo_end].time_us, notes[demo_end + 1].time_us);
  EXPECT_GE(pause, 200);
  EXPECT_LE(pause, 203);

  // The prompts: second, third and fourth note; the cursor on the note
  // before, which is shown (the reference note when the second is asked).
  for (const Turn& t : user.turns()) {
    if (t.prompt.empty()) continue;
    EXPECT_NE(t.prompt, answer_prompts[7]) << "the first note is the reference";
    EXPECT_TRUE(has(t.marked, t.start));
    if (t.prompt == answer_prompts[8]) {
      EXPECT_EQ(t.start, t.question[0]);
    }
  }
  for (const Turn& t : user.turns()) {
    if (t.act == Act::YES || t.act == Act::NO) {
      EXPECT_EQ(t.retry_text, "Wrong note|Retry?");
    }
  }
  // A given-up middle note is shown when the group is played again.
  const Turn& after_no = user.turns()[11];
  EXPECT_EQ(after_no.prompt, answer_prompts[10]);
  EXPECT_TRUE(has(after_no.marked, g[2][2]));
  // ESC ends the run at once with nothing sounding.
  EXPECT_FALSE(notes.back().on);
  const Turn& esc = user.turns()[user.turns().size() - 2];
  EXPECT_EQ(esc.score, "10 of 12 (83.33%) ");
  EXPECT_EQ(esc.average, "0.08");
}

TEST(RandomNotes, ARepeatPlaysTheGroupAgainAndCountsNothing) {
  Session m;
  User user(m, Kind::RANDOM, 4);
  user.then({Act::RIGHT_KEYS, Act::SPACE, Act::RIGHT_KEYS, Act::SPACE_CLICK, Act::RIGHT_KEYS,
             Act::ESC, Act::ANY_KEY});
  session::run(m, user, [] {}, run_random_notes);

  EXPECT_EQ(random_stats.tries, 3);
  EXPECT_EQ(random_stats.right, 3);
  EXPECT_EQ(random_stats.retries, 0) << "a repeat request is no retry here";
  const auto g = groups_of(user.turns());
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(notes_text(notes_of(m)), seq({played(g[0]), played(g[0]), played(g[0]), played(g[1])}));
  // After each repeat the same note is asked, the notes found so far shown.
  for (size_t i : {2u, 4u}) {
    const Turn& t = user.turns()[i];
    EXPECT_EQ(t.prompt, user.turns()[i - 1].prompt);
    for (size_t k = 0; k < i / 2 + 1; ++k) EXPECT_TRUE(has(t.marked, g[0][k])) << i << " " << k;
  }
}

TEST(RandomNotes, NineNotesChromaticOverTwoOctavesAskTheNinthNote) {
  Session m;
  User user(m, Kind::RANDOM, 9);
  for (int i = 0; i < 18; ++i) user.then(Act::RIGHT_CLICK);
  user.then({Act::ESC, Act::ANY_KEY});
  session::run(
      m, user,
      [] {
        settings_set(SettingsField::random_group, 5);
        settings_set(SettingsField::random_chromatic, 1);
        settings_set(SettingsField::random_range, 1);
        settings_set(SettingsField::random_reference, 0);
      },
      run_random_notes);
  std::vector<std::string> prompts;
  for (const Turn& t : user.turns()) {
    if (!t.prompt.empty()) prompts.push_back(t.prompt);
  }
  ASSERT_EQ(prompts.size(), 19u);
  const std::vector<std::string> nine = {"first", "second", "third", "fourth", "fifth",
                                         "sixth", "seventh", "eigth", "ninth"};
  for (size_t i = 0; i < 19; ++i) {
    EXPECT_EQ(prompts[i], "Use arrow keys or mouse to select " + nine[i % 9] + " note");
  }
  EXPECT_EQ(random_stats.tries, 18);
  const auto notes = notes_of(m);
  EXPECT_EQ(notes.size(), 3u * 18u) << "two groups of nine and the third group played";
}

TEST(RandomNotes, AGroupSizeBeyondNineFromTheFileStaysAtNine) {
  for (int stored : {6, 7}) {
    SCOPED_TRACE(stored);
    Session m;
    User user(m, Kind::RANDOM, 9);
    for (int i = 0; i < 9; ++i) user.then(Act::RIGHT_KEYS);
    user.then({Act::ESC, Act::ANY_KEY});
    session::run(
        m, user,
        [&] {
          settings_set(SettingsField::random_reference, 0);
          settings_set(SettingsField::random_group, stored);
          ASSERT_EQ(settings_get(SettingsField::random_group), stored);
        },
        run_random_notes);
    EXPECT_EQ(random_stats.tries, 9);
    EXPECT_EQ(random_stats.right, 9);
    // Nine notes played, nine asked, then the next group of nine.
    EXPECT_EQ(notes_of(m).size(), 36u);
    EXPECT_EQ(user.turns()[9].prompt, answer_prompts[7]);
  }
}

// Many groups of one setting: every note on the keyboard and in its range.
struct RangeCase {
  const char* name;
  int range, chromatic, lowest, highest;
  bool diatonic;
};

TEST(RandomNotes, RangesAndScales) {
  const RangeCase cases[] = {
      {"chromatic, one octave", 0, 1, 8, 20, false},
      {"chromatic, two octaves", 1, 1, 1, 25, false},
      {"diatonic, one octave", 0, 0, 1, 20, true},
      {"diatonic, two octaves", 1, 0, 1, 25, true},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Session m;
    User user(m, Kind::RANDOM, 8);
    for (int i = 0; i < 8 * 25; ++i) user.then(Act::RIGHT_CLICK);
    user.then({Act::ESC, Act::ANY_KEY});
    session::run(
        m, user,
        [&] {
          settings_set(SettingsField::random_reference, 0);
          settings_set(SettingsField::random_group, 4);
          settings_set(SettingsField::random_range, c.range);
          settings_set(SettingsField::random_chromatic, c.chromatic);
          settings_set(SettingsField::random_note_duration, 0);
        },
        run_random_notes);
    const auto g = groups_of(user.turns());
    ASSERT_EQ(g.size(), 26u);
    int lowest = 99, highest = 0, moved = 0;
    for (const auto& group : g) {
      for (size_t i = 0; i < group.size(); ++i) {
        lowest = std::min(lowest, group[i]);
        highest = std::max(highest, group[i]);
        if (i > 0) {
          EXPECT_NE(group[i], group[i - 1]);
        }
      }
      if (c.diatonic) {
        EXPECT_TRUE(diatonic(group));
      }
      moved += *std::max_element(group.begin(), group.end()) == 25;
    }
    EXPECT_GE(lowest, c.lowest);
    EXPECT_LE(highest, c.highest);
    if (c.range == 0 && c.chromatic == 1) {
      EXPECT_EQ(lowest, 8);
      EXPECT_EQ(highest, 20);
    }
    if (c.range == 1 && c.chromatic == 0) {
      EXPECT_GT(moved, 0) << "groups above the keyboard are moved down to end on key 25";
    }
  }
}

}  // namespace
