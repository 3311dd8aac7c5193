// `uda stats` over small results files: the figures in each format, the
// filters, bad lines skipped and counted, and what it says when there is
// nothing to show or the file cannot be read.
#include "shell/stats.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "log/result_items.h"
#include "log/result_record.h"

namespace {

using nlohmann::json;

// Handed to stats_command as the current day, so the day filters and the 14-day table do not
// depend on the clock.
const std::string TODAY = "2026-12-24";

// A melodic question from 60 to 60 + semitones on day, answered by the
// second notes given (the last one right unless gave_up).
ResultRecord melodic(const std::string& day, int semitones, std::vector<int> seconds,
                     QuestionResult result = QuestionResult::RIGHT, uint32_t ms = 1000) {
  ResultRecord r;
  r.time = day + "T10:00:00+01:00";
  // The session has a fixed start time, so all records of one day belong to the same session.
  r.session = day + "T09:00:00+01:00#1";
  r.exercise = "melodic";
  r.item = interval_item(semitones, true);
  r.interval = semitones;
  r.notes = {60, 60 + semitones};
  // Each answer holds the note, whether it was right, its time and the position in the question.
  // The position is 1 here because the first note, 60, is given and only the second is asked.
  for (int note : seconds) r.answers.push_back({note, note == 60 + semitones, ms, 1});
  r.retries = static_cast<int>(seconds.size()) - 1;
  r.result = result;
  // A question counts as right first time only with a single answer and a right result; a lone
  // wrong answer that was given up does not.
  r.first_try = result == QuestionResult::RIGHT && seconds.size() == 1;
  return r;
}

// wrong_third is a wrong note played for the third note of the chord, 67, and not a musical third;
// 0 means no mistake. With 68 the answers are 60, 64, 68, 67, so there is one retry and no first
// try.
ResultRecord triad(const std::string& day, int wrong_third) {
  ResultRecord r;
  r.time = day + "T11:00:00+01:00";
  r.session = day + "T09:00:00+01:00#1";
  r.exercise = "triad";
  r.kind = ItemKind::CHORD;
  r.chord = "major";
  r.inversion = 0;
  r.item = chord_item("major", 0);
  r.notes = {60, 64, 67};
  r.answers = {{60, true, 500, 0}, {64, true, 700, 1}};
  if (wrong_third != 0) r.answers.push_back({wrong_third, false, 900, 2});
  r.answers.push_back({67, true, 300, 2});
  r.retries = wrong_third != 0 ? 1 : 0;
  r.first_try = wrong_third == 0;
  return r;
}

struct StatsFixture : ::testing::Test {
  // The process number in the name keeps test processes running at the same time apart.
  std::string dir = testing::TempDir() + "/stats-" + std::to_string(getpid());
  std::string path = dir + "/results.jsonl";
  std::string out, err;

  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Replaces the file each time. Records are written without a separator, so result_line has to
  // bring its own line end. The tail goes in as raw text, for lines that no record could produce.
  void write(const std::vector<ResultRecord>& records, const std::string& tail = "") {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    for (const ResultRecord& r : records) file << result_line(r);
    file << tail;
  }
  int stats(const std::vector<std::string>& args) {
    // Cleared on each call, so out and err hold the output of the last command only.
    out.clear();
    err.clear();
    return stats_command(args, path, TODAY, out, err);
  }
  json report(std::vector<std::string> args = {}) {
    args.push_back("--format=json");
    EXPECT_EQ(stats(args), 0) << err;
    return json::parse(out);
  }
};

// Six questions over three days. The comments on heard intervals measure from the note before: 65
// after 60 is a fourth, and 68 after 64 is a major third.
const std::vector<ResultRecord> PRACTICE = {
    melodic("2026-12-23", 7, {67}),
    melodic("2026-12-23", 7, {65, 67}),          // heard P5 up as P4 up
    melodic("2026-12-24", 7, {65, 69}, QuestionResult::GAVE_UP),
    melodic("2026-12-24", -5, {55}),
    triad("2026-12-24", 68),                     // heard m3 up as M3 up
    triad("2026-12-10", 0),
};

TEST_F(StatsFixture, FiguresPerItemMissedConfusionsAndDays) {
  write(PRACTICE);
  const json r = report();
  EXPECT_EQ(r["questions"], 6);
  EXPECT_EQ(r["skipped_lines"], 0);

  ASSERT_EQ(r["items"].size(), 3u);
  // Melodic items by interval, then the triad.
  EXPECT_EQ(r["items"][0]["item"], "P4 down");
  const json& fifth = r["items"][1];
  EXPECT_EQ(fifth["exercise"], "melodic");
  EXPECT_EQ(fifth["item"], "P5 up");
  EXPECT_EQ(fifth["asked"], 3);
  EXPECT_EQ(fifth["first_try"], 1);
  // One of three questions was right at once, hence 33.3. The retries are 0, 1 and 1, and 2 / 3
  // gives 0.67.
  EXPECT_EQ(fifth["right_first_time_pct"], 33.3);
  EXPECT_EQ(fifth["retries_per_question"], 0.67);
  EXPECT_EQ(fifth["gave_up"], 1);
  // All five answers took 1000 ms, yet 1005 is reported. The triad below shows the same shift of
  // 5: its middle answer is 500 and the figure 505.
  EXPECT_EQ(fifth["median_ms"], 1005);
  EXPECT_EQ(r["items"][2]["item"], "major, root position");
  EXPECT_EQ(r["items"][2]["median_ms"], 505);  // of 500 500 700 700 900 300 300

  ASSERT_EQ(r["most_missed"].size(), 2u);
  EXPECT_EQ(r["most_missed"][0]["item"], "P5 up");
  // Missed means asked but not right first time: 3 - 1 = 2 for the fifth, 1 for the triad. P4 down
  // has no miss and is left out.
  EXPECT_EQ(r["most_missed"][0]["missed"], 2);
  EXPECT_EQ(r["most_missed"][1]["item"], "major, root position");

  ASSERT_EQ(r["confusions"].size(), 3u);
  // 65 was played for 67 in two different questions, so the pair is counted twice. The other two
  // entries come from the single 69 and the triad's 68.
  EXPECT_EQ(r["confusions"][0], (json{{"exercise", "melodic"}, {"asked", "P5 up"},
                                      {"heard", "P4 up"}, {"times", 2}}));

  // One entry per day, oldest first and ending today, including days without practice. Index 13 is
  // therefore the 24th and index 12 the 23rd.
  ASSERT_EQ(r["days"].size(), 14u);
  EXPECT_EQ(r["days"][0]["day"], "2026-12-11");  // the 10th is older than 14 days
  EXPECT_EQ(r["days"][12], (json{{"day", "2026-12-23"}, {"asked", 2}, {"first_try", 1},
                                 {"right_first_time_pct", 50.0}}));
  EXPECT_EQ(r["days"][13]["asked"], 3);

  ASSERT_EQ(r["exercises"].size(), 2u);
  EXPECT_EQ(r["exercises"][0]["exercise"], "melodic");
  EXPECT_EQ(r["exercises"][0]["asked"], 4);
  // Both triads count as right although one needed a retry, so this figure is not the same as
  // right first time.
  EXPECT_EQ(r["exercises"][1]["right"], 2);

  // Each item's focus box today, the lines taken in the file's order: P5 up
  // given up last, P4 down right first time, the triad missed and then right
  // first time.
  EXPECT_EQ(r["focus_boxes"], (json{{{"exercise", "melodic"}, {"item", "P4 down"}, {"box", 2}},
                                    {{"exercise", "melodic"}, {"item", "P5 up"}, {"box", 1}},
                                    {{"exercise", "triad"}, {"item", "major, root position"}, {"box", 2}}}));

  // The table and the CSV show the same figures.
  ASSERT_EQ(stats({}), 0);
  // The table gives the median in seconds with two decimals, so 1005 ms appears as 1.00 s.
  EXPECT_NE(out.find("melodic   P5 up                                   3      33.3%       0.67    1.00 s"),
            std::string::npos) << out;
  EXPECT_NE(out.find("melodic   heard P5 up as P4 up: 2 times"), std::string::npos) << out;
  // The bar has ten blocks for 50%, and the number in brackets is the questions asked that day.
  EXPECT_NE(out.find("2026-12-23  ██████████            50%  (2)"), std::string::npos) << out;
  EXPECT_NE(out.find("\nFocus boxes (uda --focus asks box 1 most, box 5 least)\n"
                     "  melodic   P4 down                            box 2\n"), std::string::npos) << out;
  // The option and its value are two arguments here, while report() joins them with an equals
  // sign; both forms must work.
  ASSERT_EQ(stats({"--format", "csv"}), 0);
  EXPECT_EQ(out.substr(0, out.find('\n')),
            "section,exercise,item,heard_as,day,asked,right_first_time_pct,retries_per_question,"
            "median_ms,times,box");
  EXPECT_NE(out.find("\nitem,melodic,P5 up,,,3,33.3,0.67,1005,,\n"), std::string::npos) << out;
  // The item name contains a comma, so it has to be quoted to stay one field.
  EXPECT_NE(out.find("\nitem,triad,\"major, root position\",,,2,50.0,0.50,505,,\n"),
            std::string::npos) << out;
  // All sections share the 11 columns of the header and leave those they do not use empty. The
  // count of a confusion is in the tenth column, a box number in the last.
  EXPECT_NE(out.find("\nconfusion,melodic,P5 up,P4 up,,,,,,2,\n"), std::string::npos);
  EXPECT_NE(out.find("\nbox,melodic,P4 down,,,,,,,,2\n"), std::string::npos) << out;
}

// A span counts today as its first day: 1d keeps the three records of the 24th, and 2d adds the
// two of the 23rd. A date is included itself. Without --since both triads are found, so the old
// one of the 10th counts by default.
TEST_F(StatsFixture, SinceAndExerciseChooseTheRecords) {
  write(PRACTICE);
  const struct {
    std::vector<std::string> args;
    int questions;
  } cases[] = {
      {{"--since", "1d"}, 3},          {{"--since=2d"}, 5},
      {{"--since", "2026-12-23"}, 5},  {{"--since", "all"}, 6},
      {{"--exercise", "triad"}, 2},    {{"--exercise", "melodic", "--since", "1d"}, 2},
      {{"--exercise", "random"}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(report(c.args)["questions"], c.questions) << c.args[0] << " " << c.args.back();
  }
}

TEST_F(StatsFixture, BadLinesAreSkippedAndCounted) {
  std::string torn = result_line(PRACTICE[0]);
  torn.resize(torn.size() / 2);
  ResultRecord other = PRACTICE[0];
  other.exercise = "unknown";
  // The tail adds four bad lines: plain text, JSON without the fields of a result, an unknown
  // exercise and half a record. The torn one must come last, since the cut also removed its line
  // end.
  write({PRACTICE[0], PRACTICE[1]}, "not json\n{\"v\":1}\n" + result_line(other) + torn);
  const json r = report();
  EXPECT_EQ(r["questions"], 2);
  EXPECT_EQ(r["skipped_lines"], 4);
  EXPECT_EQ(err, "uda stats: skipped 4 lines that are not a result\n");
}

TEST_F(StatsFixture, NothingToShowAndFilesThatCannotBeRead) {
  EXPECT_EQ(stats({}), 0);  // no file at all
  EXPECT_EQ(out, "no results yet\n");
  write({});
  EXPECT_EQ(stats({}), 0);
  EXPECT_EQ(out, "no results yet\n");
  EXPECT_EQ(report()["questions"], 0);
  // In JSON format the notice goes to err, so that out remains a valid document.
  EXPECT_EQ(err, "no results yet\n");

  // The exit code is 1 when the path cannot be read as a file, unlike the missing and the empty
  // file above, which give 0.
  path = dir;  // a directory
  EXPECT_EQ(stats({}), 1);
  EXPECT_EQ(err, "uda stats: " + dir + ": not a regular file\n");
}

TEST_F(StatsFixture, BadArgumentsExitWithTwo) {
  // Covers values of the wrong form, a span of zero days, a month 13, names that are not known, an
  // option without its value and an unknown option.
  const std::vector<std::string> bad[] = {
      {"--since", "yesterday"}, {"--since", "0d"},      {"--since", "2026-13-01"},
      {"--exercise", "scales"}, {"--format", "yaml"},   {"--format"},
      {"--colour"},
  };
  for (const auto& args : bad) {
    EXPECT_EQ(stats(args), 2) << args[0];
    EXPECT_NE(err.find("usage: uda stats"), std::string::npos);
  }
  EXPECT_EQ(stats({"--help"}), 0);
  // Help that was asked for goes to out with code 0, while the usage after a bad argument goes to
  // err. The text compared is 16 characters long.
  EXPECT_EQ(out.substr(0, 16), "usage: uda stats");
}

}  // namespace
