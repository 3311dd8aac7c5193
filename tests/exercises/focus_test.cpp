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

}  // namespace
