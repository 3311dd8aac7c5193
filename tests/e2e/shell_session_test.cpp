// Whole runs of the program as a user has them: no MIDI interface, the
// shortest session, and a session through every main-screen command with
// the log switched on, twice over the same files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "support/shot.h"
#include "shell/program.h"
#include "tui/input.h"

namespace {

using pc::headless::Session;
using pc::headless::Options;

const std::string MISSING_INTERFACE =
    "\nA Roland MPU-401 or compatible MIDI interface\n is required to run this program.\n";

int run_program(Session& m) {
  const std::string path = m.program_path();
  program_state_reset();
  return m.run([&] { program_run(path.c_str()); });
}

std::vector<uint8_t> default_settings() {
  std::vector<uint8_t> b = {100, 0, 100, 0, 0xED, 0xFF, 0xFF, 0xFF, 0x89, 0x01, 0, 0};
  const std::string name = "UDA.LOG";
  b.resize(172, 0);
  std::copy(name.begin(), name.end(), b.begin() + 12);
  return b;
}

TEST(NoInterface, TheMessageAndExit255AndNoSettingsWritten) {
  const struct {
    const char* name;
    Options::Midi midi;
    uint8_t wrong_ack;
  } cases[] = {
      {"ports that read 0xFF", Options::Midi::NONE_ATTACHED, 0},
      {"an interface that does not answer", Options::Midi::ABSENT, 0},
      {"an answer of 0x12", Options::Midi::PRESENT, 0x12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Options o;
    o.midi = c.midi;
    o.mpu_faults.wrong_ack = c.wrong_ack;
    Session m(o);
    EXPECT_EQ(run_program(m), 255);
    EXPECT_EQ(m.stdout_text(), MISSING_INTERFACE);
    EXPECT_FALSE(m.file_exists("UDA.INI"));
    EXPECT_FALSE(m.file_exists("UDA.LOG"));
    EXPECT_TRUE(m.midi().empty());
  }
}

TEST(NoInterface, AnExistingSettingsFileIsLeftAsItWas) {
  Options o;
  o.midi = Options::Midi::NONE_ATTACHED;
  Session m(o);
  const std::vector<uint8_t> mine(172, 0x21);
  m.write_file("UDA.INI", mine);
  EXPECT_EQ(run_program(m), 255);
  EXPECT_EQ(m.file_bytes("UDA.INI"), mine);
}

TEST(Session, EscAtOnceWritesTheDefaultSettings) {
  Session m;
  m.script().key(KEY_ESC);
  EXPECT_EQ(run_program(m), 0);
  EXPECT_EQ(m.file_bytes("UDA.INI"), default_settings());
  EXPECT_EQ(m.stdout_text(), "");
  EXPECT_FALSE(m.file_exists("UDA.LOG"));
  // The interface was reset at the start and again at the end.
  std::vector<uint8_t> commands;
  for (const auto& w : m.port_writes()) {
    if (w.port == 0x331) commands.push_back(w.value);
  }
  ASSERT_GE(commands.size(), 3u);
  EXPECT_EQ(commands.front(), 0xFF);
  EXPECT_EQ(commands[1], 0x89);  // thru on, as the defaults say
  EXPECT_EQ(commands.back(), 0xFF);
}

TEST(Session, EveryCommandThenTheLogOverTwoRuns) {
  Session m;  // Tuesday 22 December 2026, 10:30
  // F1 and F9 pages, the score screen, an option screen cancelled, an
  // exercise left at once, the log switched on in the main options, then ESC.
  m.script()
      .key(KEY_F1).key(KEY_ESC)
      .key(KEY_F9).key(KEY_ESC)
      .key(KEY_F7).key(KEY_ESC)
      .key(KEY_F3).key(KEY_ESC)
      .key(KEY_F2).key(KEY_F10).key(KEY_ESC).key(KEY_ESC)
      .click(21, 40)            // the status box: the main options
      .text(" ").key(KEY_F10)   // Create LOG file
      .click(14, 46);           // ESC EXIT
  EXPECT_EQ(run_program(m), 0);
  const std::string header =
      "            UDA version 2.0 LOG FILE, created Tuesday, December 22 2026\r\n\r\n";
  const std::string start = "|========= NEW SESSION        Tuesday, December 22 2026, 10:30\r\n\r\n";
  const std::string end = "|========= END OF SESSION    Tuesday, December 22 2026, 10:30\r\n\r\n\x1A";
  EXPECT_EQ(m.file_text("UDA.LOG"), header + start + end);
  std::vector<uint8_t> settings = default_settings();
  settings[9] = 0x21;  // the log is on
  EXPECT_EQ(m.file_bytes("UDA.INI"), settings);

  // The next run starts with the log on and appends over the end mark.
  m.script().key(KEY_ESC);
  EXPECT_EQ(run_program(m), 0);
  EXPECT_EQ(m.file_text("UDA.LOG"), header + start + end.substr(0, end.size() - 1) + start + end);
  EXPECT_EQ(m.file_bytes("UDA.INI"), settings);
}

TEST(Session, ALogThatCannotBeOpenedAtStartIsSwitchedOffAndStaysOff) {
  Session m;
  std::vector<uint8_t> settings = default_settings();
  settings[9] = 0x21;
  const std::string name = "NODIR\\UDA.LOG";
  std::copy(name.begin(), name.end(), settings.begin() + 12);
  m.write_file("UDA.INI", settings);
  std::string message;
  m.script().call([&] { message = shot(m).text(8, 28, 23); }).key(KEY_ENTER).key(KEY_ESC);
  EXPECT_EQ(run_program(m), 0);
  EXPECT_EQ(message, "Unable to open LOG file");
  settings[9] = 0x01;
  EXPECT_EQ(m.file_bytes("UDA.INI"), settings);
}

}  // namespace
