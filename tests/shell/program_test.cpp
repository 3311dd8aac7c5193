// The command loop: which key or click opens which screen, the highlight of
// a clicked item, one command per press, and the start-up and exit order.
#include "shell/program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "support/shot.h"
#include "session.h"
#include "tui/input.h"

namespace {

using pc::headless::Session;
using pc::headless::Options;

// What shows that a command's screen is up: a text at a place.
struct Sign {
  // Screen position of the first character of the text, both counted from 0.
  int row, column;
  std::string text;  // UTF-8
};
const Sign MAIN_HELP = {1, 31, "╡Main Screen Help╞"};
const Sign ABOUT = {1, 34, "╡About UDA╞"};
const Sign OPTIONS = {14, 33, "╡MAIN OPTIONS╞"};
const Sign SCORE = {0, 36, "╡SCORE╞"};
// The five exercise screens are recognised at the same place, so only the text tells them apart.
const Sign MELODIC = {18, 31, "Melodic Intervals"};
const Sign HARMONIC = {18, 31, "Harmonic Intervals"};
const Sign THREE_NOTE = {18, 31, "Three Notes Chords"};
const Sign FOUR_NOTE = {18, 31, "Four Notes Chords"};
const Sign RANDOM = {18, 31, "Random Notes"};
const Sign MAIN = {1, 30, "« UDA Version 2.0 »"};
const Sign RANDOM_OPTIONS = {9, 29, "╡RANDOM NOTES OPTIONS╞"};

// A script step that records whether a sign is on the screen.
std::function<void()> look_for(Session& m, const Sign& s, bool& seen) {
  // The sign is copied into the step, but the session and the flag are held by reference and must
  // live until the run is over. The flag is overwritten with true or false when the step runs, so
  // its starting value survives only if the step is never reached.
  return [&m, s, &seen] { seen = shot(m).shows_at(s.row, s.column, s.text); };
}

TEST(Commands, KeysOpenTheirScreens) {
  const struct {
    const char* name;
    KeyCode key;
    Sign sign;
    std::vector<KeyCode> close;  // back to the main screen
  } cases[] = {
      {"F1 help", KEY_F1, MAIN_HELP, {KEY_ESC}},
      {"F9 about", KEY_F9, ABOUT, {KEY_ESC}},
      {"F8 main options", KEY_F8, OPTIONS, {KEY_ESC}},
      {"F7 score", KEY_F7, SCORE, {KEY_ESC}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session m;
    bool open = false, main_before = false, main_after = false;
    // Steps run in the order they are added: the main screen is looked for before the key, and the
    // command's sign after it. Later calls to script() add to the same sequence.
    m.script().call(look_for(m, MAIN, main_before)).key(c.key).call(look_for(m, c.sign, open));
    for (KeyCode k : c.close) m.script().key(k);
    // The closing keys must have brought the main screen back here, so that this last ESC ends the
    // program instead of closing a window.
    m.script().call(look_for(m, MAIN, main_after)).key(KEY_ESC);
    EXPECT_EQ(session::run(m), 0);
    EXPECT_TRUE(main_before);
    EXPECT_TRUE(open);
    EXPECT_TRUE(main_after);
  }
}

// Each exercise key is pressed twice in one session: the first options window is left with ESC,
// the second accepted with F10. One script thus shows that cancelling leaves no trace and that the
// exercise can still be started afterwards.
TEST(Commands, ExercisesShowTheirOptionsFirst) {
  const struct {
    const char* name;
    KeyCode key;
    Sign options;
    Sign exercise;
  } cases[] = {
      {"F2 melodic intervals", KEY_F2, {14, 26, "╡MELODIC INTERVALS OPTIONS╞"}, MELODIC},
      {"F3 harmonic intervals", KEY_F3, {14, 26, "╡HARMONIC INTERVALS OPTIONS╞"}, HARMONIC},
      {"F4 three-note chords", KEY_F4, {7, 26, "╡THREE NOTES CHORDS OPTIONS╞"}, THREE_NOTE},
      {"F5 four-note chords", KEY_F5, {3, 26, "╡FOUR NOTES CHORDS OPTIONS╞"}, FOUR_NOTE},
      {"F6 random notes", KEY_F6, {9, 29, "╡RANDOM NOTES OPTIONS╞"}, RANDOM},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session m;
    bool options = false, running = false, main_after = false;
    std::vector<uint8_t> before, after_cancel;
    // Counted inside the script, because by the end of the run the exercise has sent its own
    // messages. The expected 0 also means that starting with default settings sends no MIDI
    // message.
    size_t messages_after_cancel = 0;
    m.script()
        .call([&] { before = shot(m).cells; })
        .key(c.key)
        .call(look_for(m, c.options, options))
        .key(KEY_ESC)  // cancelled: back to the main screen, nothing played
        .call([&] {
          after_cancel = shot(m).cells;
          messages_after_cancel = m.midi().size();
        })
        .key(c.key)
        .key(KEY_F10)  // accepted: the exercise runs
        .call(look_for(m, c.exercise, running))
        .key(KEY_ESC)  // the run ends with the score screen
        .key(KEY_ESC)
        .call(look_for(m, MAIN, main_after))
        .key(KEY_ESC);
    EXPECT_EQ(session::run(m), 0);
    EXPECT_TRUE(options);
    // The cells after cancelling must equal those before the key, so the options window has to
    // restore all it covered.
    EXPECT_EQ(after_cancel, before);
    EXPECT_EQ(messages_after_cancel, 0u);
    EXPECT_TRUE(running);
    EXPECT_FALSE(m.midi().empty());
    EXPECT_TRUE(main_after);
  }
}

TEST(Commands, OtherKeysDoNothing) {
  Session m;
  Shot before, after;
  m.script().call(keep_shot(m, before));
  // Includes F10 and ENTER, two typed characters (a letter and a space) and two navigation keys.
  // If one of them opened a screen, the second picture would differ from the first.
  m.script().key(KEY_F10).key(KEY_ENTER).text("x ").key(KEY_TAB).key(KEY_UP);
  m.script().call(keep_shot(m, after)).key(KEY_ESC);
  EXPECT_EQ(session::run(m), 0);
  EXPECT_EQ(after.all(), before.all());
  EXPECT_EQ(after.cells, before.cells);
}

// The cases sit on the edges of the clickable areas. "F1  Help" fills columns 14 to 21, so 13 and
// 22 must do nothing. The status box has its frame on rows 18 and 22 and columns 2 and 77, which
// leaves rows 19 to 21 and columns 3 to 76 active.
TEST(Commands, ClicksOnItemsAndTheStatusBox) {
  const struct {
    const char* name;
    int row, column;
    const Sign* opens;  // nullptr: nothing happens
  } cases[] = {
      {"first cell of F1 Help", 6, 14, &MAIN_HELP},
      {"last cell of F1 Help", 6, 21, &MAIN_HELP},
      {"just right of F1 Help", 6, 22, nullptr},
      {"just left of F1 Help", 6, 13, nullptr},
      {"F9 About UDA", 12, 55, &ABOUT},
      {"F8 Options", 10, 43, &OPTIONS},
      {"F7 Score", 8, 51, &SCORE},
      {"F6 Random Notes", 6, 58, &RANDOM_OPTIONS},
      {"the status box, top left inside", 19, 3, &OPTIONS},
      {"the status box, bottom right inside", 21, 76, &OPTIONS},
      {"the status box's frame", 18, 40, nullptr},
      {"the status box's left side", 20, 2, nullptr},
      {"the menu box between items", 7, 20, nullptr},
      {"the outer frame", 0, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session m;
    bool open = false;
    m.script().click(c.row, c.column);
    // A click that opens a screen needs one ESC to close it and a second to leave the program; a
    // click that does nothing needs just the second.
    if (c.opens != nullptr) {
      m.script().call(look_for(m, *c.opens, open)).key(KEY_ESC);
    }
    // Nothing else is open: ESC ends the program (or the script runs out).
    m.script().key(KEY_ESC);
    EXPECT_EQ(session::run(m), 0);
    if (c.opens != nullptr) {
      EXPECT_TRUE(open);
    }
  }
}

TEST(Commands, ClickOnEscExitEndsTheProgram) {
  Session m;
  // Cell (14, 50) is the last one of "ESC EXIT". The script holds no key, so the click alone has
  // to end the program, and the settings file must exist afterwards.
  m.script().click(14, 50);
  EXPECT_EQ(session::run(m), 0);
  EXPECT_TRUE(m.file_exists("UDA.INI"));
}

TEST(Commands, AClickedItemIsHighlightedWhileItsCommandRuns) {
  for (bool mono : {false, true}) {
    SCOPED_TRACE(mono ? "monochrome" : "colour");
    Options options;
    options.mono = mono;
    Session m(options);
    std::vector<uint8_t> during, after;
    // Builds a step that appends the attributes of row 10, columns 43 to 53, which are the 11
    // cells of "F8  Options". Since it appends, each vector must be used by one step only, or it
    // would hold 22 values.
    auto attrs = [&m](std::vector<uint8_t>& out) {
      return [&m, &out] {
        for (int column = 43; column <= 53; ++column) out.push_back(shot(m).attr(10, column));
      };
    };
    // The first reading happens while the options window is open; its title is on row 14, so the
    // item on row 10 can still be read. ESC closes the window and the second reading must find the
    // normal menu attribute again.
    m.script().click(10, 45).call(attrs(during)).key(KEY_ESC).call(attrs(after)).key(KEY_ESC);
    EXPECT_EQ(session::run(m), 0);
    EXPECT_EQ(during, std::vector<uint8_t>(11, mono ? 0x0F : 0x0B));
    EXPECT_EQ(after, std::vector<uint8_t>(11, mono ? 0x07 : 0x30));
  }
}

TEST(Commands, HoldingTheButtonStartsTheCommandOnce) {
  Session m;
  // The two flags start with the opposite of what is expected, so a look that never happens fails
  // the test too.
  bool first = false, again = true;
  m.script()
      .press(12, 45)
      .call(look_for(m, ABOUT, first))
      .key(KEY_ESC)
      .wait_ms(500)
      .call(look_for(m, ABOUT, again))
      .release(12, 45)
      .key(KEY_ESC);
  EXPECT_EQ(session::run(m), 0);
  EXPECT_TRUE(first);
  EXPECT_FALSE(again);
}

TEST(Commands, ReadAndRunOneCommandAtATime) {
  // read_command gives the command of each key; run_command clears the click.
  const struct {
    KeyCode key;
    int16_t command;
  } cases[] = {
      {KEY_F1, 1}, {KEY_F2, 2}, {KEY_F3, 3}, {KEY_F4, 4}, {KEY_F5, 5}, {KEY_F6, 6},
      {KEY_F7, 7}, {KEY_F8, 8}, {KEY_F9, 9}, {KEY_ESC, 10}, {KEY_F10, 0}, {0x1E61, 0},
  };
  Session m;
  std::vector<uint16_t> keys;
  for (const auto& c : cases) keys.push_back(c.key);
  m.script().type_ahead(keys);
  std::vector<int16_t> commands;
  // Runs just this function on the headless machine instead of the whole program, so the test
  // itself takes the keys and calls the commands.
  m.run([&] {
    // Each key read adds an entry, even when its command is 0, so the loop ends after the 12 keys
    // typed ahead.
    while (commands.size() < keys.size()) {
      if (key_available() != 0) commands.push_back(read_command());
    }
    // Sets the pressed flag by hand, as after a click. run_command(CMD_NONE) must clear it, while
    // CMD_EXIT returns itself and leaves it at 1.
    mouse_state.left_pressed = 1;
    EXPECT_EQ(run_command(CMD_NONE), 0);
    EXPECT_EQ(mouse_state.left_pressed, 0);
    mouse_state.left_pressed = 1;
    EXPECT_EQ(run_command(CMD_EXIT), CMD_EXIT);
    EXPECT_EQ(mouse_state.left_pressed, 1);
  });
  for (size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(commands[i], cases[i].command);
  }
}

TEST(Startup, TheInterfaceIsSetUpFromTheSettings) {
  // Thru off, channel 10, program 5 in the settings file.
  Session m;
  std::vector<uint8_t> file = {100, 0, 100, 0, 0xED, 0xFF, 0xFF, 0xFF, 0x09, 0x0A, 5, 0};
  file.resize(172, 0);
  m.write_file("UDA.INI", file);
  m.script().key(KEY_ESC);
  EXPECT_EQ(session::run(m), 0);
  // Reset, thru off, then the program change; reset again at the end.
  std::vector<uint8_t> commands;
  for (const auto& w : m.port_writes()) {
    // 0x331 is the MPU-401 command port. The bytes of the program change are not written there and
    // are checked through m.midi() below.
    if (w.port == 0x331) commands.push_back(w.value);
  }
  EXPECT_EQ(commands, (std::vector<uint8_t>{0xFF, 0x88, 0xD0, 0xFF}));
  // Fatal, because the next lines index the first message.
  ASSERT_EQ(m.midi().size(), 1u);
  EXPECT_EQ(m.midi()[0].size, 2);
  // Program change is status 0xC0 plus the channel counted from 0, so channel 10 gives 0xC9. The
  // program is also sent counted from 0: 5 in the file becomes 4.
  EXPECT_EQ(m.midi()[0].bytes[0], 0xC9);
  EXPECT_EQ(m.midi()[0].bytes[1], 4);
}

}  // namespace
