// Leitner boxes from results records, and the state file that spares a
// start from reading the whole results file again.
#include "log/focus_boxes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "log/focus_state.h"
#include "log/result_items.h"

namespace {

constexpr int64_t DAY = 24 * 3600;
const int64_t NOON = utc_seconds("2026-12-24T12:00:00+00:00");

// A melodic question of interval semitones, day days after NOON: right first
// time, wrong then right, given up, or left with ESC before any answer.
enum class Outcome { FIRST_TRY, AFTER_RETRY, GAVE_UP, LEFT };
ResultRecord melodic(int semitones, Outcome outcome, int day = 0) {
  ResultRecord r;
  const std::time_t t = static_cast<std::time_t>(NOON + day * DAY);
  // Broken down as UTC, because the text below ends in a fixed +00:00; local time would shift the
  // record by the zone's offset.
  std::tm tm{};
  ::gmtime_r(&t, &tm);
  char time[32];
  std::strftime(time, sizeof time, "%Y-%m-%dT%H:%M:%S+00:00", &tm);
  r.time = time;
  r.exercise = "melodic";
  r.interval = semitones;
  r.item = interval_item(semitones, true);
  // The question starts at note 60, so 8 semitones ask for 68.
  r.notes = {60, 60 + semitones};
  switch (outcome) {
    case Outcome::FIRST_TRY: r.answers = {{60 + semitones, true, 900, 1}}; break;
    // The wrong answer here and in GAVE_UP is 61, one semitone up, so semitones must not be 1 for
    // these outcomes. The tests pass 7, 8 and 9.
    case Outcome::AFTER_RETRY: r.answers = {{61, false, 900, 1}, {60 + semitones, true, 900, 1}}; break;
    case Outcome::GAVE_UP: r.answers = {{61, false, 900, 1}}; break;
    case Outcome::LEFT: break;
  }
  // A question answered after a retry still ends as RIGHT; only first_try tells it from one
  // answered at once.
  r.result = outcome == Outcome::GAVE_UP ? QuestionResult::GAVE_UP
             : outcome == Outcome::LEFT ? QuestionResult::LEFT
                                        : QuestionResult::RIGHT;
  r.first_try = outcome == Outcome::FIRST_TRY;
  return r;
}

TEST(FocusBoxes, TimesWeightsAndTheMovesOfABox) {
  // The offset is taken off the local time: 13:00 at +01:00 and 07:30 at -04:30 are both 12:00
  // UTC.
  EXPECT_EQ(utc_seconds("2026-12-24T13:00:00+01:00"), NOON);
  EXPECT_EQ(utc_seconds("2026-12-24T07:30:00-04:30"), NOON);
  EXPECT_EQ(utc_seconds("1970-01-01T00:00:00+00:00"), 0);
  // A time that cannot be read gives -1, and that includes the Z form: the offset has to be
  // written in figures.
  for (const char* bad : {"", "2026-12-24", "2026-13-24T12:00:00+00:00", "2026-12-24T12:00:00Z",
                          "2026-12-24T12:0x:00+00:00"}) {
    EXPECT_EQ(utc_seconds(bad), -1) << bad;
  }
  // The three weights fit a halving from box to box: 16, 8, 4, 2, 1. Lower boxes weigh more.
  EXPECT_EQ(focus_weight(1), 16);
  EXPECT_EQ(focus_weight(3), 4);
  EXPECT_EQ(focus_weight(5), 1);

  struct Case {
    const char* what;
    std::vector<Outcome> outcomes;
    int box;
  };
  // An item starts in box 1 and goes up one for a right first answer, so three of them reach box 4
  // and nine stop at 5. A retry or giving up sends it back to 1 from wherever it was; leaving
  // before an answer keeps it in place.
  const Case cases[] = {
      {"never asked", {}, 1},
      {"right first time once", {Outcome::FIRST_TRY}, 2},
      {"three times", {Outcome::FIRST_TRY, Outcome::FIRST_TRY, Outcome::FIRST_TRY}, 4},
      {"no higher than 5", std::vector<Outcome>(9, Outcome::FIRST_TRY), 5},
      {"right after a retry", {Outcome::FIRST_TRY, Outcome::FIRST_TRY, Outcome::AFTER_RETRY}, 1},
      {"given up", {Outcome::FIRST_TRY, Outcome::FIRST_TRY, Outcome::GAVE_UP}, 1},
      {"left before answering", {Outcome::FIRST_TRY, Outcome::FIRST_TRY, Outcome::LEFT}, 3},
      {"up again after a miss", {Outcome::GAVE_UP, Outcome::FIRST_TRY}, 2},
  };
  for (const Case& c : cases) {
    FocusBoxes boxes;
    // add() returns true for LEFT as well: the record is accepted although the box does not move.
    for (Outcome o : c.outcomes) EXPECT_TRUE(boxes.add(melodic(8, o)));
    EXPECT_EQ(boxes.box("melodic", "m6 up", NOON), c.box) << c.what;
    EXPECT_EQ(boxes.box("melodic", "m6 down", NOON), 1) << "the other direction is another item";
  }
}

TEST(FocusBoxes, AnItemNotAskedForAWeekDriftsDownABox) {
  FocusBoxes boxes;
  // Four right first answers take the item from box 1 to box 5, the top, so the drift below is
  // counted from there.
  for (int i = 0; i < 4; ++i) boxes.add(melodic(7, Outcome::FIRST_TRY));
  // One box is lost for each full week since the item was asked: none after 6 days, one after 7,
  // two after 15. After 400 days it rests at box 1 and goes no lower.
  EXPECT_EQ(boxes.box("melodic", "P5 up", NOON + 6 * DAY), 5);
  EXPECT_EQ(boxes.box("melodic", "P5 up", NOON + 7 * DAY), 4);
  EXPECT_EQ(boxes.box("melodic", "P5 up", NOON + 15 * DAY), 3);
  EXPECT_EQ(boxes.box("melodic", "P5 up", NOON + 400 * DAY), 1);
  // Answered right after two weeks away: up from where it had drifted to.
  boxes.add(melodic(7, Outcome::FIRST_TRY, 14));
  // Two weeks bring box 5 down to 3, and the right answer lifts it to 4. Counting from the stored
  // 5 would have given 5.
  EXPECT_EQ(boxes.box("melodic", "P5 up", NOON + 14 * DAY), 4);
}

TEST(FocusBoxes, ChordsAndEachNoteOfARandomGroup) {
  FocusBoxes boxes;
  ResultRecord chord;
  chord.time = "2026-12-24T12:00:00+00:00";
  chord.exercise = "triad";
  chord.kind = ItemKind::CHORD;
  chord.chord = "minor";
  chord.inversion = 1;
  chord.item = chord_item("minor", 1);
  chord.first_try = true;
  EXPECT_TRUE(boxes.add(chord));
  EXPECT_EQ(boxes.box("triad", "minor, 1st inversion", NOON), 2);

  // Degrees 1, 5 and 3 of a group with its reference shown: the first note
  // is never answered, the second right, the third after a wrong answer.
  ResultRecord group;
  group.time = chord.time;
  group.exercise = "random";
  group.kind = ItemKind::GROUP;
  group.size = 3;
  group.scale = "diatonic";
  group.item = group_item(3, false);
  group.notes = {60, 67, 64};
  // Diatonic degrees are stored from 0 but named from 1, so 0, 4 and 2 become degrees 1, 5 and 3.
  group.degrees = {0, 4, 2};
  // The last figure of each answer is the place in notes of the note it answers: 1 for the 67, 2
  // for both tries at the 64.
  group.answers = {{67, true, 800, 1}, {65, false, 700, 2}, {64, true, 600, 2}};
  EXPECT_TRUE(boxes.add(group));
  // box() gives 1 for an unknown item as well as for a missed one, so entries() is what shows that
  // degree 1 was never counted while degree 3 was.
  EXPECT_EQ(boxes.entries().count({"random", "degree 1"}), 0u);
  EXPECT_EQ(boxes.box("random", "degree 5", NOON), 2);
  EXPECT_EQ(boxes.entries().count({"random", "degree 3"}), 1u);
  EXPECT_EQ(boxes.box("random", "degree 3", NOON), 1);
  group.scale = "chromatic";
  // Chromatic degrees count semitones from 1 at F3, so the notes 60, 67 and 64 are 8, 15 and 12,
  // and 15 is named G4.
  group.degrees = {8, 15, 12};
  EXPECT_TRUE(boxes.add(group));
  EXPECT_EQ(boxes.box("random", degree_item(15, true), NOON), 2);
  EXPECT_EQ(degree_item(15, true), "G4");
  EXPECT_EQ(degree_item(1, true), "F3");
  EXPECT_EQ(degree_item(14, false), "degree 15");
}

TEST(FocusBoxes, LinesNamingNoItemOfTheirExerciseMoveNothing) {
  // Each record starts as a valid one and is then spoilt in its own way, so that a refusal comes
  // from the fields changed below.
  std::vector<ResultRecord> bad(6, melodic(8, Outcome::GAVE_UP));
  bad[0].item = "m6";              // harmonic's name in the melodic exercise
  bad[1].exercise = "sight-reading";
  bad[2].item = "minor sixth up";  // another version's name
  bad[3].time = "yesterday";
  bad[4].kind = ItemKind::GROUP;   // a group without its degrees
  bad[4].exercise = "random";
  bad[4].scale = "diatonic";
  bad[5].kind = ItemKind::CHORD;
  bad[5].exercise = "triad";
  FocusBoxes boxes;
  for (const ResultRecord& r : bad) EXPECT_FALSE(boxes.add(r)) << r.item;
  EXPECT_TRUE(boxes.entries().empty());
}

// A results file in a folder of the test's own.
class FocusState : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    dir_ = testing::TempDir() + "/focus-" + std::to_string(getpid());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    results_ = dir_ + "/results.jsonl";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The stream is a temporary that closes at the end of the statement, so the text is in the file
  // before the next load.
  void append(const std::string& text) { std::ofstream(results_, std::ios::app) << text; }
  void append(const ResultRecord& r) { append(result_line(r)); }
  std::string state() const {
    std::ifstream in(focus_state_path(results_));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The boxes as a start reads them, and as a fresh build from the results file.
  static std::vector<std::string> listed(const FocusBoxes& b) {
    std::vector<std::string> out;
    for (const auto& [key, e] : b.entries()) {
      // Box and asked both go into the comparison, so two loads that agree on the box but not on
      // asked are not taken as equal. The box is read from the entry itself, so no date enters.
      out.push_back(key.first + "/" + key.second + " " + std::to_string(e.box) + " " +
                    std::to_string(e.asked));
    }
    return out;
  }
  std::vector<std::string> loaded() const {
    FocusBoxes b;
    // Loading also writes the state file, so each call changes what the next one starts from.
    focus_boxes_load(results_, b);
    return listed(b);
  }
  std::vector<std::string> rebuilt() const {
    // The state is set aside and put back afterwards. Without it the load has to read the whole
    // results file, and the state which that load writes must not replace the one under test.
    const std::string kept = state();
    std::filesystem::remove(focus_state_path(results_));
    std::vector<std::string> out = loaded();
    std::ofstream(focus_state_path(results_)) << kept;
    return out;
  }

  std::string dir_, results_;
};

TEST_F(FocusState, AStartReadsOnFromTheStateAndComesToWhatTheWholeFileSays) {
  append(melodic(8, Outcome::FIRST_TRY));
  append(melodic(7, Outcome::GAVE_UP));
  const auto first = loaded();
  ASSERT_EQ(first.size(), 2u);
  const std::string written = state();
  // rfind() from position 0 can match only at the start, so this checks that the state begins with
  // its mark.
  EXPECT_EQ(written.rfind("{\"mark\":", 0), 0u) << written;
  EXPECT_NE(written.find("[\"melodic\",\"m6 up\",2,"), std::string::npos) << written;
  EXPECT_EQ(loaded(), first) << "nothing new: the same boxes";
  EXPECT_EQ(state(), written) << "and the state is left as it was";

  append(melodic(8, Outcome::FIRST_TRY));
  // A torn line, ended by the newline that follows, must be passed over without losing the good
  // record after it.
  append("{\"v\":1,\"torn");
  append("\n");
  append(melodic(7, Outcome::FIRST_TRY));
  const auto later = loaded();
  // Reading on from the state must give what reading the whole file gives. rebuilt() puts the
  // state back, so the load at the end of the test still starts from the one that later left.
  EXPECT_EQ(later, rebuilt());
  EXPECT_NE(later, first);
  EXPECT_EQ(loaded(), later) << "lines are counted once however many starts read them";
}

TEST_F(FocusState, AStateThatNoLongerFitsIsBuiltAgain) {
  append(melodic(8, Outcome::FIRST_TRY));
  append(melodic(8, Outcome::FIRST_TRY));
  // Called for its side effect: it writes the state that the cases then no longer match.
  loaded();
  struct Case {
    const char* what;
    std::function<void()> fault;
  };
  // The cases run in this order on the same two files, and each starts from what the one before
  // left.
  const Case cases[] = {
      {"the results file shortened", [&] { std::ofstream(results_) << result_line(melodic(8, Outcome::GAVE_UP)); }},
      {"replaced by one as long",
       [&] {
         std::ofstream(results_) << result_line(melodic(9, Outcome::FIRST_TRY)) << result_line(melodic(9, Outcome::FIRST_TRY));
       }},
      {"a torn state", [&] { std::ofstream(focus_state_path(results_)) << state().substr(0, 30); }},
      {"a hand-edited state", [&] {
         std::string s = state();
         const size_t box = s.find("\"m6 up\",") + 8;
         s.replace(box, 1, "9");
         std::ofstream(focus_state_path(results_)) << s;
       }},
      {"another version's state", [&] {
         // The state is read into s before the stream is opened, since opening it for writing
         // empties the file.
         std::string s = state();
         s.replace(s.find("\"v\":1"), 5, "\"v\":7");
         std::ofstream(focus_state_path(results_)) << s;
       }},
      {"an empty state", [&] { std::ofstream(focus_state_path(results_)) << ""; }},
  };
  for (const Case& c : cases) {
    c.fault();
    const auto after = loaded();
    EXPECT_EQ(after, rebuilt()) << c.what;
    // The load after the fault must also leave a state that fits, which this one reads.
    EXPECT_EQ(loaded(), after) << c.what;
  }
}

TEST_F(FocusState, NoUsableResultsFileIsBoxOneForEverything) {
  struct Case {
    const char* what;
    std::function<void()> make;
  };
  const Case cases[] = {
      {"missing", [] {}},
      {"empty", [&] { append(""); }},
      {"torn", [&] { append("{\"v\":1,\"time\":\"2026-12-24T1"); }},
      {"not JSON", [&] { append("hello\n\n\x01\x02\n"); }},
      {"another version", [&] {
         std::string line = result_line(melodic(8, Outcome::FIRST_TRY));
         line.replace(line.find("\"v\":1"), 5, "\"v\":2");
         append(line);
       }},
      {"a folder", [&] { std::filesystem::create_directories(results_); }},
  };
  for (const Case& c : cases) {
    // remove_all() takes a file, a folder or nothing at all, so it clears up whatever a case made
    // at this path. The state goes too, or a case could read boxes from an earlier one.
    std::filesystem::remove_all(results_);
    std::filesystem::remove_all(focus_state_path(results_));
    c.make();
    EXPECT_TRUE(loaded().empty()) << c.what;
  }
  FocusBoxes none;
  // An empty path is accepted and leaves the boxes empty.
  focus_boxes_load("", none);
  EXPECT_TRUE(none.entries().empty());
}

}  // namespace
