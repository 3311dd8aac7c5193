// Which key a played note chooses, and a note played with thru on: heard
// and taken as the answer.
#include "exercises/midi_answer.h"

#include <gtest/gtest.h>

#include "session.h"
#include "support/capture.h"
#include "support/shot.h"

namespace {

struct KeyCase {
  const char* mode;
  int note, expected, key;
};

class PlayedKey : public testing::TestWithParam<KeyCase> {};

TEST_P(PlayedKey, ChosenAsTheModeSays) {
  const KeyCase c = GetParam();
  ASSERT_TRUE(midi_answer_choose(c.mode));
  EXPECT_EQ(midi_answer_key(c.note, c.expected), c.key);
  midi_answer_choose(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    MidiAnswer, PlayedKey,
    testing::Values(KeyCase{"exact", 53, 10, 1},      // F3, the lowest key
                    KeyCase{"exact", 77, 10, 25},     // F5, the highest
                    KeyCase{"exact", 52, 1, 0},       // below the keyboard
                    KeyCase{"exact", 78, 25, 0},      // above it
                    KeyCase{"", 60, 3, 8},            // the default is exact
                    KeyCase{"octave", 60 + 24, 8, 8},  // C two octaves up: the C asked
                    KeyCase{"octave", 36, 20, 20},    // C2 for the upper C
                    KeyCase{"octave", 62, 20, 22},    // D4 played, C5 asked: the D beside it
                    KeyCase{"octave", 65, 24, 25},    // an F, E5 asked: the top F
                    KeyCase{"octave", 65, 2, 1},      // an F, F#3 asked: the bottom F
                    // B3 asked, F a tritone either side: the one nearer the note played.
                    KeyCase{"octave", 53, 7, 1},
                    KeyCase{"octave", 89, 7, 13},
                    KeyCase{"off", 60, 8, 0}),
    [](const auto& info) { return std::string(info.param.mode[0] ? info.param.mode : "default") + "_" +
                                  std::to_string(info.param.note) + "_" + std::to_string(info.param.expected); });

TEST(MidiAnswer, AnUnknownModeChangesNothing) {
  ASSERT_TRUE(midi_answer_choose("octave"));
  EXPECT_FALSE(midi_answer_choose("Octave"));
  EXPECT_EQ(midi_answer, MidiAnswer::OCTAVE);
  midi_answer_choose(nullptr);
  EXPECT_EQ(midi_answer, MidiAnswer::EXACT);
}

TEST(MidiAnswer, WithThruOnTheNotePlayedSoundsAndAnswers) {
  pc::headless::Session m;
  Answer answer = Answer::NONE;
  Shot seen;
  m.script().midi_in({0x95, 62, 80, 0x85, 62, 0});
  m.run([&] {
    session::prepare();
    mpu_command(MPU_CMD_THRU_ON);
    draw_keyboard();
    mark_key(8);
    answer = ask_note(10, 8, 7);
    seen = shot(m);
  });
  EXPECT_EQ(answer, Answer::RIGHT);
  std::vector<std::string> heard;
  for (const auto& msg : m.midi()) heard.push_back(midi_test::Captured::text(msg));
  EXPECT_EQ(heard, (std::vector<std::string>{"95 3e 50", "85 3e 00"}));
  // As with the arrows and ENTER: the start key keeps its sign, the chosen
  // one has none until the exercise marks it.
  EXPECT_EQ(seen.ch(key_geometry[8].marker_row, key_geometry[8].marker_column), NOTE_SIGN);
  EXPECT_EQ(seen.ch(key_geometry[10].marker_row, key_geometry[10].marker_column), ' ');
}

}  // namespace
