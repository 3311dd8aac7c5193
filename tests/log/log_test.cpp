// The session log file byte for byte: header, session lines, the result
// blocks of the five exercises, appending to what a previous run left, and
// what the user sees when the file cannot be opened, created or written.
#include "log/log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "support/shot.h"
#include "base/app_messages.h"
#include "base/settings.h"
#include "tui/dialogs.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/vectors.h"

namespace {

using pc::headless::FaultKind;
using pc::headless::FileOp;
using pc::headless::Session;
using pc::headless::Options;

// Thursday 24 December 2026, 09:05.
Options thursday() {
  // HEADER, START and END below spell out this date and time, so a change here has to be made
  // there too.
  Options o;
  o.year = 2026;
  o.month = 12;
  o.day = 24;
  o.hours = 9;
  o.minutes = 5;
  return o;
}

// A log that log_open creates starts with this; a file that already exists, even an empty one,
// gets no header.
const std::string HEADER =
    "            UDA version 2.0 LOG FILE, created Thursday, December 24 2026\r\n\r\n";
const std::string START = "|========= NEW SESSION        Thursday, December 24 2026, 09:05\r\n\r\n";
// The closing \x1A is the DOS end-of-file mark. The next session is written over it, so a log
// whose sessions ended normally holds one mark, at its very end.
const std::string END =
    "|========= END OF SESSION    Thursday, December 24 2026, 09:05\r\n\r\n\x1A";


// The log switched on under name, the screen and the messages as the program has them.
struct LogFixture : ::testing::Test {
  Session m{thursday()};
  std::vector<std::string> messages;  // the one-row text of each message box shown

  // These modules keep their state outside the fixture, so without the resets it would carry over
  // from one test to the next. The log is switched on after the settings reset, so that the tests
  // do not hang on its default.
  void SetUp() override {
    settings_state_reset();
    log_state_reset();
    dialogs_state_reset();
    settings_set(SettingsField::log_enabled, 1);
  }
  void name(const std::string& log_name) {
    std::snprintf(settings_log_filename(), LOG_FILENAME_SIZE, "%s", log_name.c_str());
  }
  // Answers count message boxes, keeping what each showed.
  void expect_messages(int count) {
    for (int i = 0; i < count; ++i) {
      // The callback is queued ahead of ENTER because the box has to be on the screen still when
      // its text is read; ENTER then closes it. Call expect_messages before the body gets to the
      // failure, since the script is played while the body runs.
      m.script().call([this] { messages.push_back(trim(shot(m).text(8, 20, 40))); }).key(KEY_ENTER);
    }
  }
  void run(const std::function<void()>& body) {
    m.run([&] {
      // Boxes are drawn in text mode and take their wording from the message table, so both are
      // set up before the body can run into one. This function resets no log or settings state,
      // which lets a test call it several times in a row.
      set_text_mode();
      set_message_table(app_messages);
      body();
    });
  }
};

TEST_F(LogFixture, FirstSessionWithABlockThenASecondSessionInTheSameFile) {
  name("UDA.LOG");
  run([] {
    log_open();
    // The figures are right answers, tries, retries, hours, minutes and seconds. Here 7 of 10
    // gives 70.00%, 3 retries over 10 tries give 0.30, and 0, 3, 12 becomes 00:03:12.
    log_melodic_block({7, 10, 3, 0, 3, 12});
    log_close();
    // Switched on again in the same run: the same file, no second header.
    log_open();
    log_close();
  });
  const std::string melodic =
      "|== Melodic Intervals\r\n\r\n"
      "        Score: 7 of 10 (70.00%)\r\n"
      "Retry Average: 0.30\r\n"
      " Elapsed Time: 00:03:12\r\n"
      "        Range: 1 8ve.\r\n"
      "Note Duration: 100\r\n"
      "    Reference: YES\r\n\r\n";
  // The first END loses its last byte because the second START is written over the end-of-file
  // mark; the mark of the second END stays.
  EXPECT_EQ(m.file_text("UDA.LOG"), HEADER + START + melodic + END.substr(0, END.size() - 1) +
                                        START + END);
  EXPECT_EQ(settings_get(SettingsField::log_enabled), 1);
  EXPECT_EQ(log_is_open(), 0);
}

TEST_F(LogFixture, NothingHappensWithTheLogOffOrAlreadyOpen) {
  name("UDA.LOG");
  settings_set(SettingsField::log_enabled, 0);
  run([&] {
    // A log that is off is not an error: the calls return 0 and leave no file, so callers need not
    // test the setting first.
    EXPECT_EQ(log_open(), 0);
    EXPECT_EQ(log_write("x", 1), 0);
    EXPECT_EQ(log_melodic_block({1, 1, 0, 0, 0, 1}), 0);
    EXPECT_EQ(log_close(), 0);
  });
  EXPECT_FALSE(m.file_exists("UDA.LOG"));

  settings_set(SettingsField::log_enabled, 1);
  run([&] {
    log_open();
    name("OTHER.LOG");  // a new name does not reopen an open log
    log_open();
    log_close();
  });
  EXPECT_EQ(m.file_text("UDA.LOG"), HEADER + START + END);
  EXPECT_FALSE(m.file_exists("OTHER.LOG"));
}

TEST_F(LogFixture, AppendsToWhatAPreviousRunLeft) {
  const struct {
    const char* name;
    // In the last case the literal is split after \x1A because a hex escape takes in as many hex
    // digits as follow, and b is one; joined, it would read as \x1Ab.
    std::string before, after;
  } cases[] = {
      {"an empty file gets no header", "", START + END},
      {"the end-of-file mark is replaced", "old\r\n\x1A", "old\r\n" + START + END},
      {"a run that did not end loses nothing", "old\r\n", "old\r\n" + START + END},
      {"a line cut short is ended first", "old line cut", "old line cut\r\n" + START + END},
      {"a mark in the middle stays", "a\x1A" "b\r\n", "a\x1A" "b\r\n" + START + END},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m.write_file("PREVIOUS.LOG", c.before);
    name("previous.log");  // names match without case
    run([] {
      log_open();
      log_close();
    });
    EXPECT_EQ(m.file_text("PREVIOUS.LOG"), c.after);
  }
}

// A log longer than 32-bit offsets reach (past 2 GiB, past 4 GiB): the
// session goes at its real end, and nothing inside it changes.
TEST_F(LogFixture, ALogOfManyGigabytesIsAppendedToAtItsRealEnd) {
  const std::string before = "old\r\n\x1A";
  // As a signed 32-bit number 3 GiB comes out negative, and 4 GiB + 10 wraps to 10. With the 6
  // bytes of before, the second file would then seem 16 bytes long, and the session would land
  // near its start, inside the zeros.
  for (const uint64_t hole : {uint64_t(3) << 30, (uint64_t(1) << 32) + 10}) {
    SCOPED_TRACE(hole);
    const std::string path = m.path("BIG.LOG");
    std::filesystem::remove(path);
    {
      std::ofstream file(path, std::ios::binary);
      // Seeking past the end before writing leaves a gap that reads as zeros and, on file systems
      // with sparse files, takes up almost no disk. The inner scope closes the stream, so the
      // bytes are in the file before log_open looks for its end.
      file.seekp(std::streamoff(hole));
      file << before;
    }
    name("BIG.LOG");
    settings_set(SettingsField::log_enabled, 1);
    run([] {
      log_open();
      log_close();
    });
    const std::string want = "old\r\n" + START + END;
    ASSERT_EQ(std::filesystem::file_size(path), hole + want.size());
    std::ifstream file(path, std::ios::binary);
    // The hole holds nothing but zeros where a 32-bit length would have put the session.
    std::string head(4096, '\1');
    // head is filled with \1 beforehand, so a read that fails or stops short cannot pass for
    // zeros.
    file.read(head.data(), std::streamsize(head.size()));
    EXPECT_EQ(head, std::string(4096, '\0'));
    std::string tail(want.size(), '\0');
    file.seekg(std::streamoff(hole));
    file.read(tail.data(), std::streamsize(tail.size()));
    EXPECT_EQ(tail, want);
    std::filesystem::remove(path);
  }
}

// The bytes of each block for chosen settings and figures.
TEST_F(LogFixture, ResultBlocks) {
  struct Case {
    const char* name;
    std::function<void()> settings;
    std::function<void()> write;
    std::string block;
  };
  const Case cases[] = {
      {"harmonic intervals, half an octave, no reference",
       [] {
         // The harmonic and melodic ranges count half octaves, with 0 for one half: here 0 prints
         // as \xAB alone, and in the melodic case below 2 prints as 1\xAB.
         settings_set(SettingsField::harmonic_range, 0);
         settings_set(SettingsField::harmonic_reference, 0);
       },
       [] { log_harmonic_block({1, 3, 2, 1, 2, 3}); },
       "|== Harmonic Intervals\r\n\r\n"
       "        Score: 1 of 3 (33.33%)\r\n"
       "Retry Average: 0.67\r\n"
       " Elapsed Time: 01:02:03\r\n"
       "        Range: \xAB 8ve.\r\n"
       "    Reference: NO\r\n\r\n"},
      // The percentage as the exercise screen shows it: 100 x 93 / 160 is
      // exactly 58.125 and shows as 58.12; 93 / 160 taken first, then times
      // 100, lands just above it and would show 58.13.
      {"harmonic intervals, a percentage on the rounding edge",
       [] {}, [] { log_harmonic_block({93, 160, 80, 0, 10, 0}); },
       "|== Harmonic Intervals\r\n\r\n"
       "        Score: 93 of 160 (58.12%)\r\n"
       "Retry Average: 0.50\r\n"
       " Elapsed Time: 00:10:00\r\n"
       "        Range: 1 8ve.\r\n"
       "    Reference: YES\r\n\r\n"},
      {"melodic intervals, one and a half octaves",
       [] {
         settings_set(SettingsField::melodic_range, 2);
         settings_set(SettingsField::melodic_note_duration, 999);
       },
       [] { log_melodic_block({0, 1, 0, 0, 0, 1}); },
       "|== Melodic Intervals\r\n\r\n"
       "        Score: 0 of 1 (0.00%)\r\n"
       "Retry Average: 0.00\r\n"
       " Elapsed Time: 00:00:01\r\n"
       "        Range: 1\xAB 8ve.\r\n"
       "Note Duration: 999\r\n"
       "    Reference: YES\r\n\r\n"},
      {"three-note chords, some types",
       [] {
         // A chord family prints the inversions that are still on. With its three inversions off
         // the Minor line disappears altogether, as Diminished does, while Augmented keeps its
         // default. The retry average may pass 1: 5 retries over 4 tries are 1.25.
         settings_set(SettingsField::major_first_inversion, 0);
         settings_set(SettingsField::minor_root, 0);
         settings_set(SettingsField::minor_first_inversion, 0);
         settings_set(SettingsField::minor_second_inversion, 0);
         settings_set(SettingsField::diminished_triad, 0);
       },
       [] { log_three_note_block({2, 4, 5, 0, 0, 9}); },
       "|== Three Notes Chords\r\n\r\n"
       "Major: Root Position 2nd Inversion\r\n"
       "Augmented\r\n"
       "\r\n"
       "        Score: 2 of 4 (50.00%)\r\n"
       "Retry Average: 1.25\r\n"
       " Elapsed Time: 00:00:09\r\n"
       "    Reference: YES\r\n\r\n"},
      {"three-note chords, every type",
       [] {}, [] { log_three_note_block({1, 1, 0, 0, 0, 0}); },
       "|== Three Notes Chords\r\n\r\n"
       "Major: Root Position 1st Inversion 2nd Inversion\r\n"
       "Minor: Root Position 1st Inversion 2nd Inversion\r\n"
       "Diminished\r\n"
       "Augmented\r\n"
       "\r\n"
       "        Score: 1 of 1 (100.00%)\r\n"
       "Retry Average: 0.00\r\n"
       " Elapsed Time: 00:00:00\r\n"
       "    Reference: YES\r\n\r\n"},
      {"four-note chords, some types",
       [] {
         // A seventh chord keeps its inversions in one bit mask, from root position in bit 0 to
         // 3rd inversion in bit 3. So 0b1010 prints 1st and 3rd, and 0 drops the whole line.
         settings_set(SettingsField::major_seventh, 0b1010);
         settings_set(SettingsField::minor_seventh, 0);
         settings_set(SettingsField::half_diminished_seventh, 0b0001);
         settings_set(SettingsField::four_note_reference, 0);
       },
       [] { log_four_note_block({5, 5, 0, 0, 10, 0}); },
       "|== Four Notes Chords\r\n\r\n"
       "Dominant Seventh: Root Position 1st Inversion 2nd Inversion 3rd Inversion\r\n"
       "Major Seventh: 1st Inversion 3rd Inversion\r\n"
       "Half-Diminished Seventh: Root Position\r\n"
       "Diminished Seventh\r\n"
       "\r\n"
       "        Score: 5 of 5 (100.00%)\r\n"
       "Retry Average: 0.00\r\n"
       " Elapsed Time: 00:10:00\r\n"
       "    Reference: NO\r\n\r\n"},
      {"random notes over 100 hours",
       [] {
         // random_range counts whole octaves, unlike the harmonic and melodic ranges: 1 prints as
         // 2 8ve. The hours are padded to two digits but never cut or turned into days, so 100
         // prints in full, as does 65535 in the next case.
         settings_set(SettingsField::random_range, 1);
         settings_set(SettingsField::random_note_duration, 250);
         settings_set(SettingsField::random_chromatic, 1);
       },
       [] { log_random_block({9, 12, 2, 100, 0, 5}); },
       "|== Random Notes\r\n\r\n"
       "        Score: 9 of 12 (75.00%)\r\n"
       "Retry Average: 0.17\r\n"
       " Elapsed Time: 100:00:05\r\n"
       "        Range: 2 8ve.\r\n"
       "Note Duration: 250\r\n"
       "   Scale Type: Chromatic\r\n"
       "    Reference: YES\r\n\r\n"},
      {"the largest figures",
       [] { settings_set(SettingsField::random_note_duration, 65535); },
       [] { log_random_block({32767, 32767, 32767, 65535, 59, 59}); },
       "|== Random Notes\r\n\r\n"
       "        Score: 32767 of 32767 (100.00%)\r\n"
       "Retry Average: 1.00\r\n"
       " Elapsed Time: 65535:59:59\r\n"
       "        Range: 1 8ve.\r\n"
       "Note Duration: 65535\r\n"
       "   Scale Type: Diatonic\r\n"
       "    Reference: YES\r\n\r\n"},
      {"no tries writes nothing", [] {},
       [] {
         // Score and average both divide by the tries, so zero tries has to be caught before
         // either is worked out. No heading is written either.
         log_melodic_block({0, 0, 0, 0, 0, 0});
         log_four_note_block({0, 0, 0, 0, 0, 0});
       },
       ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = "BLOCK" + std::to_string(n++) + ".LOG";
    // The order matters: the reset undoes the previous case, the log switch and the name come
    // after it, and the case's own changes last. As the name is new each time, log_open creates
    // the file and HEADER can be expected.
    settings_state_reset();
    settings_set(SettingsField::log_enabled, 1);
    name(file);
    c.settings();
    run([&] {
      log_open();
      c.write();
      log_close();
    });
    EXPECT_EQ(m.file_text(file), HEADER + START + c.block + END);
  }
}

TEST_F(LogFixture, AFileThatCannotBeOpenedOrCreatedSwitchesTheLogOff) {
  std::filesystem::create_directory(m.path("A.LOG"));
  const struct {
    const char* name;
    const char* log_name;
    std::function<void()> fault;
    std::string message;
  } cases[] = {
      {"a directory that does not exist", "NODIR\\UDA.LOG", [] {}, "Unable to open LOG file"},
      {"a directory of that name", "A.LOG", [] {}, "Unable to open LOG file"},
      {"a file that cannot be created", "NEW.LOG",
       [this] { m.fault("NEW.LOG", FileOp::CREATE, FaultKind::IO_ERROR); },
       "Unable to create LOG file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    messages.clear();
    // From the second case on, the failure before has switched the log off; without this, log_open
    // would return 0 and the queued box would never come.
    settings_set(SettingsField::log_enabled, 1);
    name(c.log_name);
    c.fault();
    expect_messages(1);
    int16_t result = 0;
    run([&] { result = log_open(); });
    m.clear_faults();
    EXPECT_GT(result, 0);
    EXPECT_EQ(messages, std::vector<std::string>{c.message});
    EXPECT_EQ(settings_get(SettingsField::log_enabled), 0);
    EXPECT_EQ(log_is_open(), 0);
  }
  EXPECT_FALSE(m.file_exists("NEW.LOG"));
}

TEST_F(LogFixture, ASessionLineThatCannotBeWrittenSwitchesTheLogOff) {
  m.write_file("UDA.LOG", std::string("old\r\n\x1A"));
  name("UDA.LOG");
  // The file exists, so the first thing log_open writes is the session line. When that fails, the
  // old text has to survive whole, end-of-file mark included.
  m.fault("UDA.LOG", FileOp::WRITE, FaultKind::DISK_FULL);
  expect_messages(1);
  run([] { log_open(); });
  EXPECT_EQ(messages, std::vector<std::string>{"Error writing LOG file"});
  EXPECT_EQ(settings_get(SettingsField::log_enabled), 0);
  EXPECT_EQ(log_is_open(), 0);
  m.clear_faults();
  EXPECT_EQ(m.file_text("UDA.LOG"), "old\r\n\x1A");

  // A header that cannot be written: the same, and the new file holds nothing.
  settings_set(SettingsField::log_enabled, 1);
  name("NEW.LOG");
  m.fault("NEW.LOG", FileOp::WRITE, FaultKind::DISK_FULL);
  messages.clear();
  expect_messages(1);
  run([] { log_open(); });
  EXPECT_EQ(messages, std::vector<std::string>{"Error writing LOG file"});
  EXPECT_EQ(settings_get(SettingsField::log_enabled), 0);
  m.clear_faults();
  EXPECT_EQ(m.file_text("NEW.LOG"), "");
}

TEST_F(LogFixture, ABlockThatCannotBeWrittenLeavesNoPartOfItAndTheLogGoesOn) {
  name("UDA.LOG");
  expect_messages(1);
  run([this] {
    log_open();
    // The disk is full for one write: the block's first piece.
    m.fault("UDA.LOG", FileOp::WRITE, FaultKind::DISK_FULL, 1);
    // The block goes out in pieces and the later writes would succeed, so the rest has to be given
    // up after the first failure, or the log would hold a block without its start. The caller gets
    // the error as a nonzero result.
    EXPECT_EQ(log_three_note_block({1, 2, 0, 0, 0, 4}), 29);
    log_close();
  });
  EXPECT_EQ(messages, std::vector<std::string>{"Error writing LOG file"});
  EXPECT_EQ(m.file_text("UDA.LOG"), HEADER + START + END);
  // A failed block costs just that block, and log_close still writes its END; a failed header or
  // session line in log_open switches the log off.
  EXPECT_EQ(settings_get(SettingsField::log_enabled), 1);
}

TEST_F(LogFixture, ACancelledCriticalErrorSwitchesTheLogOffWithoutAMessage) {
  name("UDA.LOG");
  m.write_file("UDA.LOG", std::string("old\r\n"));
  m.fault("UDA.LOG", FileOp::OPEN, FaultKind::IO_ERROR);
  bool dialog = false;
  m.script().call([&] { dialog = shot(m).all().find("CANCEL") != std::string::npos; }).text("c");
  int16_t result = 0;
  run([&] {
    // With this installed, the fault is put to the user in a dialog before log_open gets its
    // result. The choice to cancel comes back as -1, where the errors told in a message box are
    // positive.
    critical_error_install();
    result = log_open();
  });
  EXPECT_TRUE(dialog);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(settings_get(SettingsField::log_enabled), 0);
  EXPECT_EQ(log_is_open(), 0);
  m.clear_faults();
  EXPECT_EQ(m.file_text("UDA.LOG"), "old\r\n");
}

TEST(LogNames, WeekdaysAndMonths) {
  // Weekdays count from 0 for Sunday but months from 1 for January, so a calendar month indexes
  // month_names without subtracting 1.
  EXPECT_STREQ(day_names[0], "Sunday");
  EXPECT_STREQ(day_names[4], "Thursday");
  EXPECT_STREQ(day_names[6], "Saturday");
  EXPECT_STREQ(month_names[1], "January");
  EXPECT_STREQ(month_names[9], "September");
  EXPECT_STREQ(month_names[12], "December");
}

}  // namespace
