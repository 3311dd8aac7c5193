// The random generator and the choice of keys for intervals and chords.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <set>
#include <vector>

#include "exercises/exercise.h"
#include "base/settings.h"

namespace {

// Settings and exercise state are global, so each test starts from a reset of both; the state is
// cleared again afterwards, while the next SetUp restores the settings.
class Choice : public ::testing::Test {
 protected:
  void SetUp() override {
    exercise_state_reset();
    settings_defaults();
  }
  void TearDown() override { exercise_state_reset(); }
};

TEST_F(Choice, GeneratorFollowsTheLinearCongruentialSequence) {
  // Seed 1 of this generator gives the well-known sequence below.
  random_seed(1);
  const std::array<uint16_t, 8> expected = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
  for (uint16_t v : expected) EXPECT_EQ(random_next(), v);
  // The state is unsigned 32-bit: a large seed wraps without fault.
  random_seed(0xFFFFFFFFu);
  for (int i = 0; i < 1000; ++i) EXPECT_LE(random_next(), 32767);
}

TEST_F(Choice, PickKeyAvoidsZeroAndTheLastFourPicks) {
  random_seed(1234);
  std::vector<int> picks;
  for (int i = 0; i < 5000; ++i) {
    // Ranges rotate through 0 to 8, 1 to 13 and 1 to 25, so the history is carried across calls
    // with different bounds. Even the narrowest leaves four of its eight usable keys when four are
    // barred.
    const int lo = i % 3 == 0 ? 0 : 1;  // the random-notes tonic range starts at 0
    const int hi = i % 3 == 0 ? 8 : (i % 3 == 1 ? 13 : 25);
    const int r = pick_key(lo, hi);
    ASSERT_GE(r, std::max(lo, 1));
    ASSERT_LE(r, hi);
    // The second condition covers the first four picks, when fewer than four earlier ones exist.
    for (size_t back = 1; back <= 4 && back <= picks.size(); ++back) {
      ASSERT_NE(r, picks[picks.size() - back]) << "pick " << i;
    }
    picks.push_back(r);
  }
}

TEST_F(Choice, IntervalPairsRiseFromTheLowerHalfAndFallFromTheUpper) {
  // The widths are the largest distance allowed, in semitones; 24 spans the whole keyboard of 25
  // keys.
  for (int width : {7, 12, 18, 24}) {
    exercise_state_reset();
    // Each width gets its own fixed seed, so a failing question number can be reproduced.
    random_seed(static_cast<uint32_t>(width) * 977u);
    // A shadow of the interval counts: every fifth question must take the
    // size asked least often so far (the smallest on a tie).
    std::array<int, 25> counts{};
    int clamped = 0;
    for (int q = 1; q <= 3000; ++q) {
      int first = 0, second = 0;
      choose_interval_pair(first, second, width);
      ASSERT_GE(first, 1);
      ASSERT_LE(first, 25);
      ASSERT_GE(second, 1);
      ASSERT_LE(second, 25);
      // Splitting at 12 leaves room on the chosen side and keeps the two keys apart, so the size
      // is at least 1 and counts[0] is never used.
      if (first > 12) {
        ASSERT_LT(second, first);
      } else {
        ASSERT_GT(second, first);
      }
      const int size = std::abs(second - first);
      ASSERT_LE(size, width);
      if (q % 5 == 0) {
        // min_element returns the first of equal minima, which is what makes the smallest size win
        // a tie. The search starts at index 1 and includes width.
        const int least = static_cast<int>(
            std::min_element(counts.begin() + 1, counts.begin() + width + 1) - counts.begin());
        // The second key is held within 1 to 25. From key 13 with a least-asked size of 24, 13 -
        // 24 = -11 becomes 1, and the interval played is 12.
        const int expected = first > 12 ? std::max(first - least, 1) : std::min(first + least, 25);
        ASSERT_EQ(second, expected) << "width " << width << " question " << q;
        // The assertion above has fixed the second key, so a size other than the least-asked one
        // can come only from the cut at the keyboard's end.
        if (size != least) ++clamped;
      }
      // Counted after the check, because the prediction rests on earlier questions only. The size
      // really played is counted, so a size that was cut short stays least asked.
      ++counts[size];
    }
    // Near the ends of the keyboard a wide least-asked size is cut short.
    if (width == 24) {
      // Widths up to 12 can never be cut: the extremes are 12 + 12 = 24 and 13 - 12 = 1.
      EXPECT_GT(clamped, 0);
    }
  }
}

TEST_F(Choice, PickHistoryIsSharedBetweenChordsAndIntervals) {
  settings_defaults();
  // The table is built from the current settings, and its row count has to be handed to every
  // build_chord call.
  const int count = build_three_note_table();
  random_seed(42);
  for (int run = 0; run < 200; ++run) {
    std::vector<int> roots;
    // Six chords push the previous run's interval out of the last four picks, so the four keys
    // compared below are all chord roots.
    for (int c = 0; c < 6; ++c) {
      int notes[4] = {};
      build_chord(3, count, notes[0], notes[1], notes[2], notes[3]);
      roots.push_back(notes[0]);
    }
    int first = 0, second = 0;
    choose_interval_pair(first, second, 12);
    for (size_t back = 1; back <= 4; ++back) {
      ASSERT_NE(first, roots[roots.size() - back]);
    }
  }
}

// The steps of every chord type by its tag, lowest note first.
struct ChordCase {
  SettingsField field;
  // Position of the type's bit within the field's value; the tag is 1 << bit.
  int bit;
  int notes;
  // Semitones between neighbouring keys. Triads have only two steps and keep 0 in the third place,
  // matching steps_of.
  std::array<int, 3> steps;
};

// Triad inversions have a field each, while a seventh chord keeps its inversions as bits 0 to 3 of
// one field. An inversion drops the first step and appends what completes the octave: 4, 3, 3
// leaves 2, giving 3, 3, 2. The diminished seventh has one row because its inversions all repeat
// 3, 3, 3. No two rows with the same number of notes share a shape, which the set comparisons
// below depend on.
const ChordCase CHORDS[] = {
    {SettingsField::major_root, 0, 3, {4, 3, 0}},
    {SettingsField::major_first_inversion, 0, 3, {3, 5, 0}},
    {SettingsField::major_second_inversion, 0, 3, {5, 4, 0}},
    {SettingsField::minor_root, 0, 3, {3, 4, 0}},
    {SettingsField::minor_first_inversion, 0, 3, {4, 5, 0}},
    {SettingsField::minor_second_inversion, 0, 3, {5, 3, 0}},
    {SettingsField::diminished_triad, 0, 3, {3, 3, 0}},
    {SettingsField::augmented_triad, 0, 3, {4, 4, 0}},
    {SettingsField::dominant_seventh, 0, 4, {4, 3, 3}},
    {SettingsField::dominant_seventh, 1, 4, {3, 3, 2}},
    {SettingsField::dominant_seventh, 2, 4, {3, 2, 4}},
    {SettingsField::dominant_seventh, 3, 4, {2, 4, 3}},
    {SettingsField::major_seventh, 0, 4, {4, 3, 4}},
    {SettingsField::major_seventh, 1, 4, {3, 4, 1}},
    {SettingsField::major_seventh, 2, 4, {4, 1, 4}},
    {SettingsField::major_seventh, 3, 4, {1, 4, 3}},
    {SettingsField::minor_seventh, 0, 4, {3, 4, 3}},
    {SettingsField::minor_seventh, 1, 4, {4, 3, 2}},
    {SettingsField::minor_seventh, 2, 4, {3, 2, 3}},
    {SettingsField::minor_seventh, 3, 4, {2, 3, 4}},
    {SettingsField::half_diminished_seventh, 0, 4, {3, 3, 4}},
    {SettingsField::half_diminished_seventh, 1, 4, {3, 4, 2}},
    {SettingsField::half_diminished_seventh, 2, 4, {4, 2, 3}},
    {SettingsField::half_diminished_seventh, 3, 4, {2, 3, 3}},
    {SettingsField::diminished_seventh, 0, 4, {3, 3, 3}},
};

// Clears every chord tag of the settings.
void untag_all() {
  // Seventh-chord fields occur in several rows and are simply cleared again.
  for (const ChordCase& c : CHORDS) settings_set(c.field, 0);
}

std::array<int, 3> steps_of(const int notes[4], int n) {
  std::array<int, 3> s{notes[1] - notes[0], notes[2] - notes[1], n == 4 ? notes[3] - notes[2] : 0};
  return s;
}

TEST_F(Choice, EachTaggedTypeAloneGivesItsShapeOnTheKeyboard) {
  for (const ChordCase& c : CHORDS) {
    untag_all();
    // After the clearing, this leaves exactly one bit set; bit 2, for example, stores 4.
    settings_set(c.field, settings_get(c.field) | (1 << c.bit));
    const int count = c.notes == 3 ? build_three_note_table() : build_four_note_table();
    ASSERT_EQ(count, 1);
    random_seed(7);
    std::set<int> lowest;
    for (int i = 0; i < 300; ++i) {
      // Zero is not a key, so an entry still 0 after the call was not written.
      int notes[4] = {};
      build_chord(c.notes, count, notes[0], notes[1], notes[2], notes[3]);
      ASSERT_EQ(steps_of(notes, c.notes), c.steps);
      ASSERT_GE(notes[0], 1);
      // The widest shape spans 4 + 3 + 4 = 11 keys, so even from 13 the top note is 24 and fits
      // the keyboard.
      ASSERT_LE(notes[0], 13);
      ASSERT_LE(notes[c.notes - 1], 25);
      if (c.notes == 3) {
        ASSERT_EQ(notes[3], 0) << "a triad leaves the fourth key alone";
      }
      lowest.insert(notes[0]);
    }
    // With every value already held to 1 to 13, thirteen distinct ones mean that none is missing.
    EXPECT_EQ(lowest.size(), 13u) << "every lowest key from F3 to F4 occurs";
  }
}

TEST_F(Choice, OnlyTaggedTypesOccurAndEveryTaggedOneDoes) {
  // Every other type tagged, for triads and for seventh chords.
  for (int notes_per_chord : {3, 4}) {
    untag_all();
    std::set<std::array<int, 3>> tagged, untagged;
    int k = 0;
    for (const ChordCase& c : CHORDS) {
      if (c.notes != notes_per_chord) continue;
      // k advances only for types of the wanted size, so the alternation ignores the other rows: 4
      // of the 8 triads and 9 of the 17 seventh chords are tagged.
      if (k++ % 2 == 0) {
        // The OR matters here, since one field can receive several tags: bits 0 and 2 of a seventh
        // chord add up to 5, and a plain store would lose the first.
        settings_set(c.field, settings_get(c.field) | (1 << c.bit));
        tagged.insert(c.steps);
      } else {
        untagged.insert(c.steps);
      }
    }
    const int count = notes_per_chord == 3 ? build_three_note_table() : build_four_note_table();
    ASSERT_EQ(count, static_cast<int>(tagged.size()));
    random_seed(99);
    std::set<std::array<int, 3>> seen;
    for (int i = 0; i < 4000; ++i) {
      int notes[4] = {};
      build_chord(notes_per_chord, count, notes[0], notes[1], notes[2], notes[3]);
      const auto s = steps_of(notes, notes_per_chord);
      ASSERT_TRUE(tagged.count(s)) << "an untagged shape came up";
      ASSERT_LE(notes[notes_per_chord - 1], 25);
      seen.insert(s);
    }
    // The loop has ruled out foreign shapes; equality adds that each tagged one came up.
    EXPECT_EQ(seen, tagged);
  }
}

TEST_F(Choice, NoTagGivesAnEmptyTable) {
  // The defaults tag every type, so they must be cleared first.
  untag_all();
  EXPECT_EQ(build_three_note_table(), 0);
  EXPECT_EQ(build_four_note_table(), 0);
  settings_defaults();
  // The totals equal the rows of CHORDS: 8 triads and 17 seventh chords.
  EXPECT_EQ(build_three_note_table(), 8);
  EXPECT_EQ(build_four_note_table(), 17);
}

}  // namespace

// ---- On the headless machine: the clock, the score line, the log blocks

#include "session.h"

namespace {

using pc::headless::Session;
using session::Act;
using session::Kind;
using session::User;

TEST(Clock, FirstShownEighteenTicksAfterTheStartReadingOneSecond) {
  Session m;
  std::vector<std::string> seen;
  auto read = [&] { seen.push_back(session::clock_text(m)); };
  // The readings fall at 0.95, 1.01 and 2.01 seconds, either side of tick 18 and just after tick
  // 36 at 1.98 seconds. ESC then ends the question.
  m.script().wait_ms(950).call(read).wait_ms(60).call(read).wait_ms(1000).call(read).key(KEY_ESC);
  m.run([&] {
    session::prepare();
    exercise_start(melodic_stats, "Melodic Intervals");
    // Waiting for an answer keeps the machine running while the scripted readings take place.
    ask_note(5, 0, 7);
    tick_remove();
  });
  // 18 ticks of 18.2065 a second: 0.989 s.
  EXPECT_EQ(seen, (std::vector<std::string>{"        ", "00:00:01", "00:00:02"}));
  EXPECT_EQ(shot(m).attr(SCORE_ROW, CLOCK_COLUMN), 0x03);
  EXPECT_EQ(elapsed_clock().seconds, 2);
}

TEST(Clock, HoursBeyondTenAndAHundred) {
  Session m;
  std::vector<std::string> seen;
  m.run([&] {
    session::prepare();
    exercise_start(melodic_stats, "Melodic Intervals");
    tick_remove();  // the test ticks the clock itself
    auto tick_seconds = [](long seconds) {
      // Calling the tick routine directly passes hours of exercise time without waiting for the
      // machine's clock.
      for (long i = 0; i < seconds * TICKS_PER_SECOND; ++i) clock_tick();
    };
    tick_seconds(10L * 3600);
    // Ten cells from one before the clock take in the blanks on both sides of its eight
    // characters.
    seen.push_back(shot(m).text(SCORE_ROW, CLOCK_COLUMN - 1, 10));
    // One second short of 100 hours, so that the next single second shows the change to three
    // digits.
    tick_seconds(90L * 3600 - 1);
    seen.push_back(shot(m).text(SCORE_ROW, CLOCK_COLUMN - 1, 10));
    tick_seconds(1);
    seen.push_back(shot(m).text(SCORE_ROW, CLOCK_COLUMN - 1, 10));
    tick_seconds(3600 + 61);
    seen.push_back(shot(m).text(SCORE_ROW, CLOCK_COLUMN - 1, 10));
  });
  // From 100 hours the hours take three digits and start in the blank after
  // the label; the cell after the clock stays blank.
  EXPECT_EQ(seen, (std::vector<std::string>{" 10:00:00 ", " 99:59:59 ", "100:00:00 ", "101:01:01 "}));
  // The label fills columns 54 to 66, so the extra hour digit in column 67 does not touch it.
  EXPECT_EQ(shot(m).text(SCORE_ROW, 54, 13), "Elapsed Time:");
  EXPECT_EQ(elapsed_clock().hours, 101);
  EXPECT_EQ(video_state()->mouse_present, 1) << "the tick routine puts the mouse flag back";
}

TEST(ScoreLine, FloatingPointPercentagesAndCutFields) {
  Session m;
  struct Case {
    ExerciseStats stats;
    const char* score;
    const char* average;
  };
  // The first three numbers are right answers, tries and retries. The score field holds 18 cells
  // and the average 4, padded or cut: "400 of 500 (80.00%)" has 19 characters and loses its
  // bracket, and 6250 / 500 = 12.50 shows as "12.5".
  const Case cases[] = {
      {{7, 10, 3, 0, 0, 0}, "7 of 10 (70.00%)  ", "0.30"},
      {{1, 3, 0, 0, 0, 0}, "1 of 3 (33.33%)   ", "0.00"},
      {{400, 500, 6250, 0, 0, 0}, "400 of 500 (80.00%", "12.5"},
      {{0, 1, 10, 0, 0, 0}, "0 of 1 (0.00%)    ", "10.0"},
  };
  std::vector<std::pair<std::string, std::string>> seen;
  m.run([&] {
    session::prepare();
    for (const Case& c : cases) {
      show_score_line(c.stats);
      seen.push_back({session::score_text(m), session::retry_text(m)});
    }
    // Nothing is written while tries is 0.
    screen_write_text(0x03, SCORE_ROW, SCORE_COLUMN, "unchanged");
    // With no tries neither the percentage nor the average has a value, so the marker text must
    // survive.
    show_score_line(ExerciseStats{});
    seen.push_back({session::score_text(m), session::retry_text(m)});
  });
  // seen holds one entry more than cases, the unchanged line, which is checked separately through
  // back().
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(seen[i].first, cases[i].score);
    EXPECT_EQ(seen[i].second, cases[i].average);
  }
  EXPECT_EQ(seen.back().first.substr(0, 9), "unchanged");
}

// One counted answer in each exercise with the log on: its block follows
// the session line; leaving before any counted answer writes none.
struct LogCase {
  const char* title;
  void (*run)();
  Kind kind;
  // Notes in a chord or group; 0 for the interval exercises, which do not use it.
  int notes;
  const char* elapsed;  // of the run with the answers, on the virtual clock
};

TEST(LogBlock, EachExerciseWritesItsBlockOnlyAfterATry) {
  const LogCase cases[] = {
      {"Melodic Intervals", run_melodic_intervals, Kind::MELODIC, 0, "00:00:05"},
      {"Harmonic Intervals", run_harmonic_intervals, Kind::HARMONIC, 0, "00:00:02"},
      {"Three Notes Chords", run_three_note_chords, Kind::CHORD, 3, "00:00:01"},
      {"Four Notes Chords", run_four_note_chords, Kind::CHORD, 4, "00:00:01"},
      {"Random Notes", run_random_notes, Kind::RANDOM, 4, "00:00:13"},
  };
  for (const LogCase& c : cases) {
    SCOPED_TRACE(c.title);
    // Every exercise gets a fresh machine, so its log file holds nothing from the case before.
    Session m;
    User user(m, c.kind, c.notes);
    // With the reference note on, a chord takes notes - 1 answers, a group
    // of four three, an interval one.
    const int answers = c.kind == Kind::CHORD ? c.notes - 1 : c.kind == Kind::RANDOM ? 3 : 1;
    for (int i = 0; i < answers; ++i) user.then(Act::RIGHT_CLICK);
    // The wrong answer followed by YES adds a retry but no try, because ESC leaves that question
    // before it is settled. The expected average is therefore 1 / tries.
    user.then({Act::WRONG_CLICK, Act::YES, Act::ESC, Act::ANY_KEY});  // a second run: ESC at once
    user.then({Act::ESC, Act::ANY_KEY});
    ExerciseStats first{};
    user.start();
    m.run([&] {
      session::prepare();
      settings_set(SettingsField::log_enabled, 1);
      log_open();
      c.run();
      // The counts are copied between the two runs because both use the same global statistics.
      if (c.kind == Kind::MELODIC) first = melodic_stats;
      if (c.kind == Kind::HARMONIC) first = harmonic_stats;
      if (c.notes == 3) first = three_note_stats;
      // Four notes also describes the random groups, so the kind has to be checked as well.
      if (c.notes == 4 && c.kind == Kind::CHORD) first = four_note_stats;
      if (c.kind == Kind::RANDOM) first = random_stats;
      c.run();
      log_close();
    });
    const std::string log = m.file_text("UDA.LOG");
    const std::string head = std::string("|== ") + c.title + "\r\n\r\n";
    const size_t at = log.find(head);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(head, at + 1), std::string::npos) << "the run without a try writes nothing";
    // A random group counts each of its three answers as a try, whereas a chord counts once
    // however many notes are asked.
    const int tries = c.kind == Kind::RANDOM ? 3 : 1;
    EXPECT_EQ(first.tries, tries);
    char score[128];
    // With 3 tries this gives "3 of 3 (100.00%)" and 0.33; with 1 try, "1 of 1 (100.00%)" and
    // 1.00.
    std::snprintf(score, sizeof score,
                  "        Score: %d of %d (100.00%%)\r\nRetry Average: %.2f\r\n Elapsed Time: %s\r\n",
                  tries, tries, 1.0 / tries, c.elapsed);
    // Searching from the heading onwards ties the score to this exercise's block.
    EXPECT_NE(log.find(score, at), std::string::npos) << log.substr(at);
  }
}

TEST(LogBlock, MelodicBlockBytes) {
  Session m;
  User user(m, Kind::MELODIC);
  // A right click makes 1 of 1; a wrong one, YES and the right keys make 2 of 2 with one retry; a
  // wrong one and NO make 2 of 3. That is 66.67% and an average of 1 / 3 = 0.33.
  user.then({Act::RIGHT_CLICK, Act::WRONG_CLICK, Act::YES, Act::RIGHT_KEYS, Act::WRONG_KEYS, Act::NO,
             Act::ESC, Act::ANY_KEY});
  user.start();
  m.run([&] {
    session::prepare();
    settings_set(SettingsField::log_enabled, 1);
    log_open();
    run_melodic_intervals();
    log_close();
  });
  const std::string log = m.file_text("UDA.LOG");
  // The block is matched as one string up to the session's closing line, so line order, padding
  // and CR LF endings all count, and nothing may stand in between.
  const std::string block =
      "|== Melodic Intervals\r\n\r\n        Score: 2 of 3 (66.67%)\r\nRetry Average: 0.33\r\n"
      " Elapsed Time: 00:00:11\r\n        Range: 1 8ve.\r\nNote Duration: 100\r\n"
      "    Reference: YES\r\n\r\n|========= END OF SESSION";
  EXPECT_NE(log.find(block), std::string::npos) << log;
  EXPECT_EQ(melodic_stats.right, 2);
  EXPECT_EQ(melodic_stats.tries, 3);
  EXPECT_EQ(melodic_stats.retries, 1);
}

}  // namespace
