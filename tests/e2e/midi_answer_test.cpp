// Exercises answered by notes played at MIDI IN, each beside the same run
// answered with the keys and the mouse: the screens at every answer, the
// figures, the log and what was played must come out the same; notes played
// while a dialog is up answer nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "exercises/exercise.h"
#include "exercises/midi_answer.h"
#include "exercises/session.h"
#include "support/shot.h"
#include "support/settings_file.h"
#include "shell/program.h"
#include "base/settings.h"

namespace {

using pc::headless::Session;
using session::Act;
using session::Kind;
using session::Turn;
using session::User;

// Log on, thru off (so the capture holds only what the program plays).
std::vector<uint8_t> settings_file() {
  return settings_file_with({{SettingsField::log_enabled, 1}, {SettingsField::midi_thru, 0}});
}

// A keyboard gone wild while a dialog is up: every key of the piano again
// and again in running status, with system exclusive, clock and stray data
// bytes among them.
std::vector<uint8_t> flood() {
  std::vector<uint8_t> bytes = {0x45, 0xF0, 0x7E, 0x01, 0xF7, 0x91};
  for (int i = 0; i < 3000; ++i) {
    bytes.push_back(uint8_t(53 + i % 25));
    bytes.push_back(100);
    if (i % 7 == 0) bytes.push_back(0xF8);
  }
  return bytes;
}

// What one run left: the figures, the log with its times taken out, the
// notes played, and the screen at every turn that showed the note prompt.
struct Outcome {
  int right = 0, tries = 0, retries = 0;
  std::string log, notes;
  std::vector<std::string> answer_screens;
};

// The log with the figures of its session and elapsed-time lines blanked,
// as the two runs take different times.
std::string without_times(std::string log) {
  for (std::size_t line = 0; line < log.size();) {
    const std::size_t end = std::min(log.find('\n', line), log.size());
    const std::string text = log.substr(line, end - line);
    if (text.find("Elapsed Time") != std::string::npos || text.find("SESSION") != std::string::npos) {
      for (std::size_t i = line; i < end; ++i) {
        if (std::isdigit(static_cast<unsigned char>(log[i]))) log[i] = '#';
      }
    }
    line = end + 1;
  }
  return log;
}

std::string screen_of(const Turn& t) {
  std::string s = t.prompt + "|" + std::to_string(t.correct) + "|" + std::to_string(t.start) + "|" + t.score +
                  "|" + t.average + "|";
  for (int k : t.marked) s += std::to_string(k) + ",";
  return s;
}

// The program from its main screen: F-key, the option screen accepted, the
// acts, then the exit. Turns of acts in skip leave no screen to compare.
Outcome run(KeyCode exercise, Kind kind, int notes, const ExerciseStats& stats, const char* mode,
            const std::vector<Act>& acts, const std::vector<Act>& skip = {}) {
  Session m;
  m.write_file("UDA.INI", settings_file());
  User user(m, kind, notes);
  user.then_key(exercise).then_key(KEY_ENTER);
  for (Act a : acts) {
    if (a == Act::MIDI_BYTES) {
      user.then_midi(flood());
    } else {
      user.then(a);
    }
  }
  user.then(Act::ANY_KEY).then_key(KEY_ESC);
  user.start();
  const int code = m.run([&] {
    program_state_reset();
    EXPECT_TRUE(midi_answer_choose(mode));
    program_run(m.program_path().c_str());
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(user.done()) << shot(m).all();
  Outcome o{stats.right, stats.tries, stats.retries, m.file_text("UDA.LOG"), session::notes_text(session::notes_of(m)),
            {}};
  o.log = without_times(o.log);
  for (const Turn& t : user.turns()) {
    if (t.prompt.empty() || std::find(skip.begin(), skip.end(), t.act) != skip.end()) continue;
    o.answer_screens.push_back(screen_of(t));
  }
  return o;
}

void expect_same(const Outcome& midi, const Outcome& keys) {
  EXPECT_EQ(midi.right, keys.right);
  EXPECT_EQ(midi.tries, keys.tries);
  EXPECT_EQ(midi.retries, keys.retries);
  EXPECT_EQ(midi.notes, keys.notes);
  EXPECT_EQ(midi.log, keys.log);
  EXPECT_EQ(midi.answer_screens, keys.answer_screens);
}

TEST(MidiAnswer, AMelodicRunAnsweredByPlayedNotesComesOutAsTheSameRunByKeys) {
  // The same answers, by keys and by notes: right; wrong, a flood during the
  // retry dialog, YES, right; help with a flood under it, right; wrong, NO;
  // then a note three octaves up, which with exact answers nothing (the
  // right note follows) and with octave is the right answer.
  const std::vector<Act> by_keys = {Act::RIGHT_KEYS, Act::WRONG_KEYS, Act::MIDI_BYTES, Act::YES,
                                    Act::RIGHT_CLICK, Act::HELP,     Act::MIDI_BYTES, Act::CLOSE_HELP,
                                    Act::RIGHT_KEYS, Act::WRONG_KEYS, Act::NO,        Act::RIGHT_KEYS,
                                    Act::ESC};
  const struct {
    const char* mode;
    std::vector<Act> high;  // what the last answer is by notes
  } cases[] = {{"exact", {Act::MIDI_HIGH, Act::MIDI_RIGHT}}, {"octave", {Act::MIDI_HIGH}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    std::vector<Act> by_notes = {Act::MIDI_RIGHT, Act::MIDI_WRONG, Act::MIDI_BYTES, Act::YES,
                                 Act::MIDI_RIGHT, Act::HELP,       Act::MIDI_BYTES, Act::CLOSE_HELP,
                                 Act::MIDI_RIGHT, Act::MIDI_WRONG, Act::NO};
    by_notes.insert(by_notes.end(), c.high.begin(), c.high.end());
    by_notes.push_back(Act::ESC);
    const std::vector<Act> unanswered =
        std::string(c.mode) == "exact" ? std::vector<Act>{Act::MIDI_HIGH} : std::vector<Act>{};
    const Outcome keys = run(KEY_F2, Kind::MELODIC, 0, melodic_stats, c.mode, by_keys);
    const Outcome notes = run(KEY_F2, Kind::MELODIC, 0, melodic_stats, c.mode, by_notes, unanswered);
    EXPECT_EQ(notes.right, 4);
    EXPECT_EQ(notes.tries, 5);
    EXPECT_EQ(notes.retries, 1);
    expect_same(notes, keys);
  }
}

TEST(MidiAnswer, AChordPlayedTogetherAnswersItsNotesOneByOne) {
  // Four-note chords with the lowest note shown, so three are asked. A
  // chord struck whole; one struck with its second asked note wrong, which
  // brings the retry dialog (the note after it is not kept for later), a
  // flood under the dialog, YES, the rest struck; a note off the keyboard,
  // which answers nothing, then the root played and the rest by keys.
  const std::vector<Act> by_keys = {Act::RIGHT_KEYS, Act::RIGHT_KEYS, Act::RIGHT_CLICK,
                                    Act::RIGHT_KEYS, Act::WRONG_KEYS, Act::MIDI_BYTES, Act::YES,
                                    Act::RIGHT_KEYS, Act::RIGHT_KEYS, Act::RIGHT_KEYS,
                                    Act::RIGHT_KEYS, Act::RIGHT_KEYS, Act::ESC};
  const std::vector<Act> by_notes = {Act::MIDI_CHORD, Act::MIDI_CHORD_WRONG, Act::MIDI_BYTES, Act::YES,
                                     Act::MIDI_CHORD, Act::MIDI_HIGH,        Act::MIDI_RIGHT, Act::RIGHT_KEYS,
                                     Act::RIGHT_KEYS, Act::ESC};
  const Outcome keys = run(KEY_F5, Kind::CHORD, 4, four_note_stats, "exact", by_keys);
  const Outcome notes = run(KEY_F5, Kind::CHORD, 4, four_note_stats, "exact", by_notes);
  EXPECT_EQ(notes.tries, 3);
  EXPECT_EQ(notes.right, 3);
  EXPECT_EQ(notes.retries, 1);
  EXPECT_EQ(notes.notes, keys.notes);
  EXPECT_EQ(notes.log, keys.log);
  EXPECT_EQ(notes.right, keys.right);
  EXPECT_EQ(notes.tries, keys.tries);
  EXPECT_EQ(notes.retries, keys.retries);
  // Where the notes' run stopped to show the prompt, the screen was the keys' one.
  const auto& k = keys.answer_screens;
  ASSERT_EQ(k.size(), 11u);
  const std::vector<std::string> same = {k[0], k[3], k[5], k[7], k[7], k[8], k[9], k[10]};
  EXPECT_EQ(notes.answer_screens, same);
}

}  // namespace
