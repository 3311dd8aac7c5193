// Focus mode: a simulated learner who misses some intervals is asked them
// far more often than the uniform draw asks them, and still meets every
// interval the range allows; the results file's history steers the chords
// and random notes within what the option screen tags; every line of a
// focus run says so.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "exercises/focus.h"
#include "log/result_items.h"
#include "log/results_reader.h"
#include "session.h"
#include "support/rng.h"

namespace {

using namespace session;

constexpr int QUESTIONS = 500;

// Right with this chance per interval item; every other item 90 %.
const std::map<std::string, double> LEARNER = {
    {"m6 up", 0.30}, {"m6 down", 0.30}, {"P5 up", 0.95}, {"P5 down", 0.95}};
bool weak(const std::string& item) { return item == "m6 up" || item == "m6 down"; }

// How often each interval was asked in QUESTIONS melodic questions (one
// octave, the reference shown) answered by the learner: right, or a wrong
// note and NO.
std::map<std::string, int> learn(bool focus) {
  Session m;
  User user(m, Kind::MELODIC);
  Rng rng(20261224);
  std::map<std::string, int> asked;
  user.choose = [&](const Turn& t) {
    const std::string item = interval_item(t.correct - t.start, true);
    ++asked[item];
    const auto p = LEARNER.find(item);
    const double right = p == LEARNER.end() ? 0.90 : p->second;
    if (rng.below(1000) < right * 1000) return Act::RIGHT_KEYS;
    user.next(Act::NO);
    return Act::WRONG_KEYS;
  };
  for (int i = 0; i < QUESTIONS; ++i) user.then(Act::CHOSEN);
  user.then({Act::ESC, Act::ANY_KEY});
  session::run(m, user, [&] {
    exercise_fix_seed(777);
    settings_set(SettingsField::melodic_range, 1);
    if (focus) focus_enable();
  }, run_melodic_intervals);
  return asked;
}

int weak_count(const std::map<std::string, int>& asked) {
  int n = 0;
  for (const auto& [item, count] : asked) n += weak(item) ? count : 0;
  return n;
}

TEST(Focus, TheLearnersWeakIntervalsComeThreeTimesAsOftenAndEveryIntervalStillComes) {
  const auto uniform = learn(false);
  const auto focused = learn(true);
  const int uniform_weak = weak_count(uniform), focused_weak = weak_count(focused);
  // One octave up or down: 24 items, two of them weak.
  const double expected_uniform = QUESTIONS * 2.0 / 24.0;
  RecordProperty("weak_asked_focused", focused_weak);
  RecordProperty("weak_asked_uniform", uniform_weak);
  EXPECT_GE(focused_weak, 3 * uniform_weak) << focused_weak << " against " << uniform_weak;
  EXPECT_GE(focused_weak, 3 * expected_uniform) << focused_weak;
  std::set<std::string> allowed;
  for (int size = 1; size <= 12; ++size) {
    allowed.insert(interval_item(size, true));
    allowed.insert(interval_item(-size, true));
  }
  std::set<std::string> met;
  for (const auto& [item, count] : focused) {
    EXPECT_TRUE(allowed.count(item) != 0) << item << " is beyond the octave";
    met.insert(item);
  }
  EXPECT_EQ(met, allowed) << "every interval of the range is asked";
}

// A results file of the test's own, named by UDA_RESULTS.
class FocusHistory : public testing::Test {
 public:
  void SetUp() override {
    dir_ = testing::TempDir() + "/focus-history-" + std::to_string(getpid());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    results_ = dir_ + "/results.jsonl";
    ::setenv("UDA_RESULTS", results_.c_str(), 1);
  }
  void TearDown() override {
    ::setenv("UDA_RESULTS", "none", 1);
    std::filesystem::remove_all(dir_);
  }
  // A line of history; dated ahead of the machine's clock, so it never drifts.
  void history(ResultRecord r, bool right, int times) {
    r.time = "2099-01-01T00:00:00+00:00";
    r.first_try = right;
    r.result = right ? QuestionResult::RIGHT : QuestionResult::GAVE_UP;
    for (size_t i = 0; i < r.degrees.size(); ++i) r.answers.push_back({60, right, 500, static_cast<int>(i)});
    std::ofstream out(results_, std::ios::app);
    for (int i = 0; i < times; ++i) out << result_line(r);
  }
  // The records the program wrote after the history's first lines.
  std::vector<ResultRecord> written(size_t after) const {
    ResultsReader reader;
    std::string error;
    reader.open(results_, error);
    std::vector<ResultRecord> out;
    ResultRecord r;
    for (size_t i = 0; reader.next(r); ++i) {
      if (i >= after) out.push_back(r);
    }
    return out;
  }

  std::string dir_, results_;
};

ResultRecord triad(const char* kind) {
  ResultRecord r;
  r.exercise = "triad";
  r.kind = ItemKind::CHORD;
  r.chord = kind;
  r.item = chord_item(kind, 0);
  return r;
}

ResultRecord group(std::vector<int> degrees) {
  ResultRecord r;
  r.exercise = "random";
  r.kind = ItemKind::GROUP;
  r.scale = "diatonic";
  r.size = static_cast<int>(degrees.size());
  r.item = group_item(r.size, false);
  r.notes = degrees;
  r.degrees = degrees;
  return r;
}

constexpr int SEEDS = 40;

// The first question of a run for each seed, left with ESC at once: what
// the results file says it asked.
template <typename Set>
std::vector<ResultRecord> first_questions(FocusHistory& h, size_t history_lines, Kind kind, int notes,
                                          void (*exercise)(), bool focus, Set set) {
  for (int seed = 1; seed <= SEEDS; ++seed) {
    Session m;
    User user(m, kind, notes);
    user.then({Act::ESC, Act::ANY_KEY});
    session::run(m, user, [&] {
      exercise_fix_seed(static_cast<uint32_t>(seed));
      set();
      if (focus) focus_enable();
    }, exercise);
  }
  return h.written(history_lines);
}

TEST_F(FocusHistory, TheTriadMissedComesFirstAmongTheTaggedOnesAndItsLinesSaySo) {
  history(triad("major"), true, 4);
  history(triad("minor"), true, 4);
  history(triad("diminished"), false, 1);
  auto tag_three = [] {
    for (SettingsField f : {SettingsField::major_first_inversion, SettingsField::major_second_inversion,
                            SettingsField::minor_first_inversion, SettingsField::minor_second_inversion,
                            SettingsField::augmented_triad}) {
      settings_set(f, 0);
    }
  };
  const auto focused = first_questions(*this, 9, Kind::CHORD, 3, run_three_note_chords, true, tag_three);
  ASSERT_EQ(focused.size(), static_cast<size_t>(SEEDS));
  int diminished = 0;
  for (const ResultRecord& r : focused) {
    EXPECT_TRUE(r.focus);
    EXPECT_TRUE(r.item == "major, root position" || r.item == "minor, root position" ||
                r.item == "diminished, root position") << r.item << " is not tagged";
    diminished += r.item == "diminished, root position" ? 1 : 0;
  }
  // Weights 16, 1, 1: the missed type comes first eight times in nine.
  EXPECT_GE(diminished, SEEDS * 3 / 4);
  for (const ResultRecord& r : first_questions(*this, 9 + SEEDS, Kind::CHORD, 3, run_three_note_chords,
                                               false, tag_three)) {
    EXPECT_FALSE(r.focus) << "a run without focus says nothing of it";
  }
}

TEST_F(FocusHistory, TheDegreeMissedComesMostInRandomGroups) {
  history(group({0, 1, 2, 4, 5, 6, 7}), true, 4);
  history(group({3}), false, 1);
  auto diatonic_octave = [] {
    settings_set(SettingsField::random_chromatic, 0);
    settings_set(SettingsField::random_range, 0);
    settings_set(SettingsField::random_group, 0);
  };
  const auto focused = first_questions(*this, 5, Kind::RANDOM, 4, run_random_notes, true, diatonic_octave);
  ASSERT_EQ(focused.size(), static_cast<size_t>(SEEDS));
  int notes = 0, fourth = 0;
  for (const ResultRecord& r : focused) {
    EXPECT_TRUE(r.focus);
    ASSERT_EQ(r.degrees.size(), 4u);
    for (int d : r.degrees) {
      EXPECT_GE(d, 0);
      EXPECT_LE(d, 7) << "one octave of the scale";
      ++notes;
      fourth += d == 3 ? 1 : 0;
    }
  }
  // Uniformly one note in eight; by its box (16 against 1 for each other
  // degree, no note repeating the one before) nearly every other note.
  EXPECT_GE(fourth, notes * 3 / 8) << fourth << " of " << notes;
}

}  // namespace
