// SIGTERM (and SIGHUP, which the terminal turns into the same event) at each
// level of the program: it leaves as ESC leaves, from wherever it is, so an
// option accepted with F10 is saved, a running exercise writes its result
// block, the log gets its END OF SESSION line, and the exit code is 143.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "exercises/session.h"
#include "shell/program.h"
#include "base/settings.h"
#include "support/settings_file.h"

namespace {

using pc::headless::Session;
using session::Act;
using session::Kind;
using session::User;

constexpr int SIGTERM_EXIT = 128 + 15;

std::vector<uint8_t> record(bool log_on) {
  return settings_file_with({{SettingsField::log_enabled, log_on ? 1 : 0}});
}

struct Case {
  const char* name;
  bool log_on;  // at the start
  // What the user does before the signal comes (the signal is the last act).
  std::function<void(User&)> acts;
  const char* shown;  // on the screen when the signal came
  bool want_log_on;   // in the settings file afterwards
  const char* want_block;  // a result block the log holds ("" none)
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case CASES[] = {
    {"MainScreen", true, [](User&) {}, "« UDA Version 2.0 »", true, ""},
    {"HelpWindow", true, [](User& u) { u.then_key(KEY_F1); }, "Press ESC to EXIT", true, ""},
    {"ScoreScreen", true, [](User& u) { u.then_key(KEY_F7); }, "Press any key", true, ""},
    // The log switched on in the main options and accepted with F10: saved.
    {"AfterAnOptionAcceptedWithF10", false,
     [](User& u) { u.then_key(KEY_F8).then_key(KEY_SPACE).then_key(KEY_F10); }, "« UDA Version 2.0 »", true,
     ""},
    // Still in the form: the change is cancelled, as ESC cancels it.
    {"InTheMainOptionsForm", false, [](User& u) { u.then_key(KEY_F8).then_key(KEY_SPACE); }, "F10", false, ""},
    {"InAnExerciseOptionScreen", true, [](User& u) { u.then_key(KEY_F2); }, "MELODIC INTERVALS OPTIONS", true,
     ""},
    {"AtAQuestion", true,
     [](User& u) { u.then_key(KEY_F2).then_key(KEY_F10).then(Act::RIGHT_KEYS); }, "select", true,
     "|== Melodic Intervals\r\n\r\n        Score: 1 of 1 (100.00%)"},
    {"InTheRetryQuestion", true,
     [](User& u) { u.then_key(KEY_F2).then_key(KEY_F10).then(Act::WRONG_KEYS); }, "YES", true,
     "|== Melodic Intervals\r\n\r\n        Score: 0 of 1 (0.00%)"},
    {"InTheExerciseHelp", true,
     [](User& u) { u.then_key(KEY_F2).then_key(KEY_F10).then({Act::RIGHT_KEYS, Act::HELP}); },
     "Press ESC to EXIT", true, "|== Melodic Intervals\r\n\r\n        Score: 1 of 1 (100.00%)"},
};

class Leave : public ::testing::TestWithParam<Case> {};

TEST_P(Leave, TheProgramLeavesAsEscLeavesAndEndsWith143) {
  const Case& c = GetParam();
  Session m;
  // With the log off there is no settings file at first: the defaults say so.
  if (c.log_on) m.write_file("UDA.INI", record(true));
  User user(m, Kind::MELODIC);
  c.acts(user);
  user.then(Act::TERMINATE);
  user.start();
  program_state_reset();
  const std::string path = m.program_path();
  const int code = m.run([&] { program_run(path.c_str()); });
  EXPECT_EQ(code, SIGTERM_EXIT);
  ASSERT_TRUE(user.done());
  const std::string shown = user.turns().back().screen;
  EXPECT_NE(shown.find(c.shown), std::string::npos) << "the signal came on another screen:\n" << shown;

  EXPECT_EQ(m.file_bytes("UDA.INI"), record(c.want_log_on));
  if (!c.want_log_on) {
    EXPECT_FALSE(m.file_exists("UDA.LOG"));
    return;
  }
  const std::string log = m.file_text("UDA.LOG");
  const size_t end = log.find("|========= END OF SESSION");
  ASSERT_NE(end, std::string::npos) << log;
  EXPECT_EQ(log.substr(log.size() - 5), "\r\n\r\n\x1A") << log;
  const size_t block = log.find("|== ");
  if (*c.want_block == '\0') {
    EXPECT_EQ(block, std::string::npos) << log;
  } else {
    EXPECT_EQ(log.find(c.want_block), block) << log;
    EXPECT_LT(block, end);
  }
}

INSTANTIATE_TEST_SUITE_P(AtEveryLevel, Leave, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
