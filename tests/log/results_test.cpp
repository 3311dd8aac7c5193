// The results file: item names, the bytes of a line, the writer's path,
// stamps, mode and faults, and the reader's handling of bad lines.
#include "log/results.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/app_messages.h"
#include "log/result_items.h"
#include "log/results_reader.h"
#include "platform/headless/headless.h"
#include "support/shot.h"
#include "tui/dialogs.h"
#include "tui/input.h"
#include "tui/screen.h"

namespace {

using Machine = pc::headless::Session;
using pc::headless::Options;

TEST(ResultItems, IntervalsByTheirMusicalNames) {
  const struct {
    int semitones;
    // Asks for the up or down suffix; the sign of semitones decides which. A unison has no
    // direction, so 0 gives plain P1 even with the flag set. Names run on past the octave: 12 is
    // P8, 13 is m9, 24 is P15.
    bool direction;
    const char* name;
  } cases[] = {
      {1, true, "m2 up"},     {-2, true, "M2 down"},  {3, false, "m3"},      {4, true, "M3 up"},
      {5, true, "P4 up"},     {6, false, "TT"},       {-6, true, "TT down"}, {7, true, "P5 up"},
      {8, false, "m6"},       {9, true, "M6 up"},     {-10, true, "m7 down"}, {11, false, "M7"},
      {12, true, "P8 up"},    {-12, false, "P8"},     {13, true, "m9 up"},   {14, false, "M9"},
      {15, true, "m10 up"},   {16, true, "M10 up"},   {17, true, "P11 up"},  {18, true, "A11 up"},
      {19, false, "P12"},     {20, true, "m13 up"},   {21, true, "M13 up"},  {22, true, "m14 up"},
      {23, false, "M14"},     {-24, true, "P15 down"}, {0, true, "P1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(interval_item(c.semitones, c.direction), c.name) << c.semitones;
  }
}

TEST(ResultItems, ChordsAndGroups) {
  EXPECT_EQ(chord_item("major", 0), "major, root position");
  EXPECT_EQ(chord_item("minor", 1), "minor, 1st inversion");
  EXPECT_EQ(chord_item("dominant seventh", 2), "dominant seventh, 2nd inversion");
  EXPECT_EQ(chord_item("half-diminished seventh", 3), "half-diminished seventh, 3rd inversion");
  EXPECT_EQ(group_item(6, false), "6 notes, diatonic");
  EXPECT_EQ(group_item(9, true), "9 notes, chromatic");
}

ResultRecord melodic_record() {
  // Several tests build on this record and some replace exact pieces of its line, so a value
  // changed here must be changed there as well. The figures agree: 67 - 60 is the 7 of a P5 up,
  // and the one wrong answer is the one retry.
  ResultRecord r;
  r.time = "2026-12-24T14:03:07+01:00";
  r.session = "2026-12-24T14:01:55+01:00#4242";
  r.exercise = "melodic";
  r.item = "P5 up";
  r.interval = 7;
  r.notes = {60, 67};
  r.answers = {{62, false, 2140, 1}, {67, true, 900, 1}};
  r.retries = 1;
  r.result = QuestionResult::RIGHT;
  r.seed = 1234567;
  return r;
}

TEST(ResultLine, FieldsInTheirOrderOnOneLine) {
  EXPECT_EQ(result_line(melodic_record()),
            "{\"v\":1,\"time\":\"2026-12-24T14:03:07+01:00\","
            "\"session\":\"2026-12-24T14:01:55+01:00#4242\",\"exercise\":\"melodic\","
            "\"item\":\"P5 up\",\"interval\":7,\"notes\":[60,67],"
            "\"answers\":[{\"note\":62,\"right\":false,\"ms\":2140,\"position\":1},"
            "{\"note\":67,\"right\":true,\"ms\":900,\"position\":1}],"
            "\"retries\":1,\"repeats\":0,\"help\":false,\"result\":\"right\","
            "\"first_try\":false,\"seed\":1234567}\n");

  // The kind decides which item fields stand just before notes: interval, or chord and inversion,
  // or size, scale and degrees. The searches below run on into notes to pin that place.
  ResultRecord chord;
  chord.exercise = "seventh";
  chord.kind = ItemKind::CHORD;
  chord.chord = "dominant seventh";
  chord.inversion = 2;
  ResultRecord group;
  group.exercise = "random";
  group.kind = ItemKind::GROUP;
  group.size = 6;
  group.scale = "diatonic";
  group.result = QuestionResult::GAVE_UP;
  group.degrees = {2, 4};
  ResultRecord focused = melodic_record();
  // focus comes last and is written when set; the full line expected above has none.
  focused.focus = true;
  EXPECT_NE(result_line(chord).find("\"chord\":\"dominant seventh\",\"inversion\":2,\"notes\""),
            std::string::npos);
  EXPECT_NE(result_line(group).find("\"size\":6,\"scale\":\"diatonic\",\"degrees\":[2,4],\"notes\""),
            std::string::npos);
  EXPECT_NE(result_line(group).find("\"result\":\"gave_up\""), std::string::npos);
  EXPECT_NE(result_line(focused).find("\"seed\":1234567,\"focus\":true}\n"), std::string::npos);

  // What is written reads back the same.
  for (const ResultRecord& r : {melodic_record(), chord, group, focused}) {
    std::string line = result_line(r);
    // parse_result_line takes a line without its newline. Comparing lines instead of records then
    // covers all the written fields in one check.
    line.pop_back();
    ResultRecord back;
    ASSERT_TRUE(parse_result_line(line, back)) << line;
    EXPECT_EQ(result_line(back), result_line(r));
  }
}

TEST(ResultLine, LinesThatAreNotRecordsAreRefused) {
  std::string good = result_line(melodic_record());
  good.pop_back();
  auto with = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    // from has to occur in the good line: otherwise find returns npos and replace throws
    // std::out_of_range.
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  // After the first four, a line here is the good one with a single change, so its refusal can
  // have no other cause. A missing seed is refused although a missing focus is not, and 0 does not
  // pass for false.
  const std::string bad[] = {
      good.substr(0, good.size() / 2),            // torn by a crash
      "",                                        // nothing
      "[1,2,3]",                                 // not an object
      "not json at all",
      with("\"v\":1", "\"v\":2"),                // another version
      with("\"notes\":[60,67]", "\"notes\":[60,\"G\"]"),
      with("\"ms\":2140", "\"ms\":-5"),          // out of range
      with("\"retries\":1", "\"retries\":99999999999"),
      with("\"right\":false", "\"right\":0"),
      with("\"seed\":1234567", "\"seed\":1234567,\"focus\":1"),
      with("\"result\":\"right\"", "\"result\":\"maybe\""),
      with(",\"seed\":1234567", ""),             // a field missing
      with("\"interval\":7,", ""),               // no item fields at all
  };
  for (const std::string& line : bad) {
    ResultRecord r;
    EXPECT_FALSE(parse_result_line(line, r)) << line;
  }
}

// The writer on the headless machine at Thursday 24 December 2026 14:03:07
// in a zone one hour east of UTC, with the results file where path says.
struct WriterFixture : ::testing::Test {
  Machine m{thursday()};
  std::vector<std::string> messages;

  static Options thursday() {
    Options o;
    o.year = 2026, o.month = 12, o.day = 24, o.hours = 14, o.minutes = 3, o.seconds = 7;
    return o;
  }
  void SetUp() override {
    // In a POSIX TZ string the offset counts westward, so UTC-1 lies one hour east of UTC and the
    // stamps end in +01:00. tzset makes the C library take up the change.
    setenv("TZ", "UTC-1", 1);
    tzset();
    // Neither the environment of whoever runs the tests nor a variable set by an earlier test may
    // decide where the file goes.
    unsetenv("UDA_RESULTS");
    unsetenv("XDG_STATE_HOME");
    results_state_reset();
    dialogs_state_reset();
  }
  void TearDown() override { results_state_reset(); }
  void expect_messages(int count) {
    for (int i = 0; i < count; ++i) {
      m.script().call([this] { messages.push_back(shot(m).all()); }).key(KEY_ENTER);
    }
  }
  // Writes each record in a run of the machine; returns what results_write said.
  std::vector<bool> write(std::vector<ResultRecord> records) {
    std::vector<bool> written;
    m.run([&] {
      set_text_mode();
      set_message_table(app_messages);
      for (ResultRecord& r : records) written.push_back(results_write(r));
    });
    return written;
  }
  static std::string text_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static long lines_in(const std::string& path) {
    const std::string text = text_of(path);
    return std::count(text.begin(), text.end(), '\n');
  }
};

TEST_F(WriterFixture, EachQuestionOneLineStampedWithTimeAndSession) {
  const std::string path = m.path("state/deeper/results.jsonl");
  setenv("UDA_RESULTS", path.c_str(), 1);
  EXPECT_EQ(write({melodic_record(), melodic_record()}), (std::vector<bool>{true, true}));
  std::string line = result_line(melodic_record());
  // The session stamp joins the time and the process id, and replaces what the record brought. The
  // record's own time already equals the machine's clock, 14:03:07, so the 30 characters of the
  // old session are all that differs.
  const std::string session = "2026-12-24T14:03:07+01:00#" + std::to_string(getpid());
  line.replace(line.find("2026-12-24T14:01:55+01:00#4242"), 30, session);
  EXPECT_EQ(text_of(path), line + line);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The writer has made the missing directories itself; the file and the directory holding it are
  // open to their owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(m.path("state/deeper").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(WriterFixture, WhereTheFileIs) {
  setenv("XDG_STATE_HOME", m.path("xdg").c_str(), 1);
  EXPECT_EQ(results_file_path(), m.path("xdg") + "/uda/results.jsonl");
  write({melodic_record()});
  EXPECT_EQ(lines_in(m.path("xdg/uda/results.jsonl")), 1);

  // An XDG_STATE_HOME that is not an absolute path is passed over in favour of HOME. Just the path
  // is asked for here, so nothing is written under it.
  setenv("XDG_STATE_HOME", "relative/ignored", 1);
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(results_file_path(), "/home/someone/.local/state/uda/results.jsonl");

  // The value none turns the results off: the path is empty and results_write still returns true,
  // so a caller does not take it for a failure.
  setenv("UDA_RESULTS", "none", 1);
  EXPECT_EQ(results_file_path(), "");
  results_state_reset();
  EXPECT_EQ(write({melodic_record()}), (std::vector<bool>{true}));
  EXPECT_TRUE(messages.empty());
}

TEST_F(WriterFixture, APathThatCannotBeWrittenIsToldOnceAndTheRunGoesOn) {
  m.write_file("plain", "x");
  mkdir(m.path("a-directory").c_str(), 0700);
  // Opening a FIFO for writing normally waits until a reader turns up, so the writer has to refuse
  // it rather than hang. The third path below fails because its parent is a plain file.
  mkfifo(m.path("a-fifo").c_str(), 0600);
  const std::string paths[] = {m.path("a-directory"), m.path("a-fifo"), m.path("plain/results.jsonl")};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    // That the user has been told is part of the writer's state, so without the reset the second
    // path would bring no message.
    results_state_reset();
    messages.clear();
    setenv("UDA_RESULTS", path.c_str(), 1);
    expect_messages(1);
    EXPECT_EQ(write({melodic_record(), melodic_record()}), (std::vector<bool>{false, false}));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Error writing RESULTS file"), std::string::npos) << messages[0];
    EXPECT_TRUE(m.script().empty());
  }
  EXPECT_EQ(text_of(m.path("plain")), "x");
}

TEST_F(WriterFixture, AFullDiskLosesOnlyTheLineBeingWritten) {
  // The file may not grow past the first line and a half: the second line
  // stops short, as on a full disk, and is taken back whole.
  const std::string path = m.path("results.jsonl");
  setenv("UDA_RESULTS", path.c_str(), 1);
  const std::string line = result_line(melodic_record());
  m.write_file("results.jsonl", line);
  // By default SIGXFSZ ends the process when a write passes the size limit. Once it is ignored,
  // the write stops short or fails instead, much as on a full disk.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  // If the line were 300 bytes long, the limit would be 450, leaving room for 150 bytes of the
  // next. The hard limit stays as it was, so the soft one can be raised again afterwards.
  const rlimit small{static_cast<rlim_t>(line.size() + line.size() / 2), limit.rlim_max};
  setrlimit(RLIMIT_FSIZE, &small);
  expect_messages(1);
  const auto written = write({melodic_record(), melodic_record()});
  setrlimit(RLIMIT_FSIZE, &limit);
  EXPECT_EQ(written, (std::vector<bool>{false, false}));
  EXPECT_EQ(messages.size(), 1u);
  // The torn half must be gone, or the next line would be joined to it and the reader would skip
  // both as one bad line.
  EXPECT_EQ(text_of(path), line);

  // Room again: the next question is written after the earlier lines.
  EXPECT_EQ(write({melodic_record()}), (std::vector<bool>{true}));
  // There was no reset in between: the same writer state recovers by itself once there is room.
  EXPECT_EQ(lines_in(path), 2);
  EXPECT_EQ(text_of(path).substr(0, line.size()), line);
}

// Two processes appending at once: every line lands whole.
TEST(AppendFile, TwoWritersNeverInterleaveInsideALine) {
  const std::string path = testing::TempDir() + "/append-" + std::to_string(getpid());
  std::remove(path.c_str());
  constexpr int LINES = 2000;
  // Letters and lengths differ, so a line that mixes the two or is cut short matches neither.
  const std::string lines[2] = {std::string(300, 'a') + "\n", std::string(500, 'b') + "\n"};
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) {
      pc::AppendFile file;
      std::string error;
      bool ok = file.open(path, error);
      for (int i = 0; ok && i < LINES; ++i) ok = file.append(lines[c].data(), lines[c].size());
      // _exit ends the child here, without running the exit handlers or flushing the stdio buffers
      // copied from the parent, and keeps it from going on with the rest of the test.
      _exit(ok ? 0 : 1);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::ifstream in(path);
  std::string line;
  int counts[2] = {0, 0};
  while (std::getline(in, line)) {
    line += '\n';
    ASSERT_TRUE(line == lines[0] || line == lines[1]) << "a mixed line of " << line.size();
    ++counts[line == lines[1] ? 1 : 0];
  }
  // The check above would miss a line that was overwritten whole; the counts show it.
  EXPECT_EQ(counts[0], LINES);
  EXPECT_EQ(counts[1], LINES);
  std::remove(path.c_str());
}

TEST(ResultsReader, SkipsBadLinesAndCountsThem) {
  const std::string dir = testing::TempDir() + "/reader-" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  std::string good = result_line(melodic_record());
  const std::string too_long(pc::LineReader::BUFFER_BYTES + 10, 'x');
  const struct {
    const char* name;
    std::string text;
    int records;
    // Counts bad lines but not blank ones: in the garbage case, junk and {"v":1} make 2. An
    // overlong line counts once, and the reader still finds the good line after it.
    uint64_t skipped;
  } cases[] = {
      {"empty", "", 0, 0},
      {"a torn last line", good + good + good.substr(0, 40), 2, 1},
      {"a last line without its newline", good + good.substr(0, good.size() - 1), 2, 0},
      {"garbage and blank lines between", "junk\n" + good + "\n  \n{\"v\":1}\n" + good, 2, 2},
      {"a line longer than the buffer", good + too_long + "\n" + good, 2, 1},
      {"a long line at the end", good + too_long, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/r.jsonl";
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before the reader opens it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
    ResultsReader reader;
    std::string error;
    ASSERT_EQ(reader.open(path, error), ResultsReader::Opened::OK);
    int records = 0;
    ResultRecord r;
    while (reader.next(r)) {
      ++records;
      EXPECT_EQ(r.item, "P5 up");
    }
    EXPECT_EQ(records, c.records);
    EXPECT_EQ(reader.skipped(), c.skipped);
    // Bad lines are counted, not treated as a failure to read.
    EXPECT_FALSE(reader.failed());
  }
  // A file that is not there is told apart from one that cannot be read, so a caller can treat
  // having no results yet as normal.
  ResultsReader missing, directory;
  std::string error;
  EXPECT_EQ(missing.open(dir + "/none", error), ResultsReader::Opened::MISSING);
  ResultRecord none;
  EXPECT_FALSE(missing.next(none));  // nothing to read, at once
  EXPECT_EQ(directory.open(dir, error), ResultsReader::Opened::FAILED);
  std::filesystem::remove_all(dir);
}

}  // namespace
