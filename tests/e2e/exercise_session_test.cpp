// Whole sessions through the program: the main screen, an option screen,
// an exercise answered by a scripted user, the score screen, the log file
// and the settings file as they are left at the exit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exercises/exercise.h"
#include "exercises/session.h"
#include "shell/program.h"
#include "base/settings.h"
#include "support/settings_file.h"

namespace {

using pc::headless::Session;
using session::Act;
using session::Kind;
using session::notes_of;
using session::Turn;
using session::User;

// A settings file with the log switched on (the rest as the defaults).
std::vector<uint8_t> settings_with_log() {
  return settings_file_with({{SettingsField::log_enabled, 1}});
}

TEST(ExerciseSession, MelodicRunLoggedAndScored) {
  Session m;
  m.write_file("UDA.INI", settings_with_log());
  User user(m, Kind::MELODIC);
  user.then_key(KEY_F2).then_key(KEY_ENTER);  // the option screen, accepted as it is
  user.then({Act::RIGHT_CLICK, Act::WRONG_KEYS, Act::YES, Act::RIGHT_KEYS, Act::WRONG_CLICK, Act::NO,
             Act::ESC, Act::ANY_KEY});
  user.then_key(KEY_F7);   // the score screen again from the main screen
  user.then(Act::ANY_KEY);
  user.then_key(KEY_ESC);  // the exit
  user.start();
  const int code = m.run([&] { program_run(m.program_path().c_str()); });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(user.done());

  EXPECT_EQ(melodic_stats.right, 2);
  EXPECT_EQ(melodic_stats.tries, 3);
  EXPECT_EQ(melodic_stats.retries, 1);
  // Every note went out on channel 1 at velocity 127 and was switched off.
  int sounding = 0;
  for (const auto& n : notes_of(m)) {
    EXPECT_EQ(n.velocity, 127);
    sounding += n.on ? 1 : -1;
  }
  EXPECT_EQ(sounding, 0);

  const std::string log = m.file_text("UDA.LOG");
  const std::string block =
      "\r\n\r\n|== Melodic Intervals\r\n\r\n        Score: 2 of 3 (66.67%)\r\nRetry Average: 0.33\r\n"
      " Elapsed Time: 00:00:10\r\n        Range: 1 8ve.\r\nNote Duration: 100\r\n"
      "    Reference: YES\r\n\r\n|========= END OF SESSION";
  const size_t at = log.find(block);
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_LT(log.find("|========= NEW SESSION"), at);
  EXPECT_EQ(log.find("|== Melodic Intervals"), log.rfind("|== Melodic Intervals")) << "one block";
  EXPECT_EQ(log.substr(log.size() - 5), "\r\n\r\n\x1A");
  EXPECT_EQ(m.file_bytes("UDA.INI").size(), static_cast<size_t>(SETTINGS_SIZE));
}

TEST(ExerciseSession, ChordTypesChosenOnTheOptionScreenAreTheOnlyOnesPlayed) {
  Session m;
  User user(m, Kind::CHORD, 3);
  user.then_key(KEY_F4);
  // Clear the eight chord boxes: from OK, TAB x3 reaches the first box.
  for (int i = 0; i < 3; ++i) user.then_key(KEY_TAB);
  for (int i = 0; i < 8; ++i) user.then_key(KEY_SPACE).then_key(KEY_TAB);
  user.then_key(KEY_F10);
  user.then(Act::MESSAGE);  // no chord type: refused
  // Back on the diminished box (SHIFT+TAB from the reference box), tick it.
  user.then_key(KEY_SHIFT_TAB).then_key(KEY_SHIFT_TAB).then_key(KEY_SPACE).then_key(KEY_F10);
  for (int chord = 0; chord < 6; ++chord) user.then({Act::RIGHT_CLICK, Act::RIGHT_KEYS});
  user.then({Act::ESC, Act::ANY_KEY});
  user.then_key(KEY_ESC);
  user.start();
  const int code = m.run([&] { program_run(m.program_path().c_str()); });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(user.done());
  EXPECT_EQ(three_note_stats.tries, 6);
  EXPECT_EQ(three_note_stats.right, 6);
  for (const Turn& t : user.turns()) {
    if (t.prompt.empty()) continue;
    ASSERT_EQ(t.question.size(), 3u);
    EXPECT_EQ(t.question[1] - t.question[0], 3);
    EXPECT_EQ(t.question[2] - t.question[1], 3);
  }
  // The choice is kept in the settings file written at the exit.
  const std::vector<uint8_t> ini = m.file_bytes("UDA.INI");
  ASSERT_EQ(ini.size(), static_cast<size_t>(SETTINGS_SIZE));
  const int word4 = ini[4] | ini[5] << 8;
  EXPECT_EQ((word4 >> 7) & 0xFF, 0x40) << "only the diminished triad (bit 13) is tagged";
}

}  // namespace
