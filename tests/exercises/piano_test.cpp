// The piano keyboard on the screen and the note entry by keys and clicks.
#include "exercises/piano.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session.h"

namespace {

using pc::headless::Session;
using pc::headless::Options;
using session::prepare;

// Checks the keyboard picture, the marker cells and ask_note, which takes the expected key, a
// start key (0 for none) and a prompt number. Input is queued before run, and each ask_note inside
// run uses up the script as far as the step that ends its entry, so calls and queued steps must
// keep the same order. The screen is judged from shots taken by a scripted step while an entry
// waits, or after it returns. The two strings are the picture's upper and lower rows, screen
// columns 3 to 76.
const std::string UPPER = "███▌  ▐██   ██▌  ▐██▐██▌  ▐██   ███▐██▌  ▐██   ██▌  ▐██▐██▌  ▐██   ███▐███";
const std::string LOWER = "█████▐████▌████▌████▐████▐████▐████▐████▐████▌████▌████▐████▐████▐████▐███";

TEST(Piano, KeyboardPictureAndFrame) {
  Session m;
  Shot shown;
  m.run([&] {
    prepare();
    // Filling the screen with a colour the keyboard doesn't use makes a stray write outside the
    // frame visible in the last four checks.
    screen_clear_area(0x1F, 0, 0, 24, 79);
    draw_keyboard();
    shown = shot(m);
  });
  EXPECT_EQ(shown.text(4, 2, 1), "┌");
  EXPECT_EQ(shown.text(4, 77, 1), "┐");
  EXPECT_EQ(shown.text(16, 2, 1), "└");
  EXPECT_EQ(shown.text(16, 77, 1), "┘");
  std::string line;
  // The line character takes several bytes in UTF-8, so the string is built by appending and not
  // with a repeat count for one char.
  for (int i = 0; i < 74; ++i) line += "─";
  EXPECT_EQ(shown.text(4, 3, 74), line);
  EXPECT_EQ(shown.text(16, 3, 74), line);
  for (int row = 5; row <= 15; ++row) {
    // The black keys end with row 11; from row 12 down only the white keys are drawn.
    EXPECT_EQ(shown.text(row, 3, 74), row <= 11 ? UPPER : LOWER) << "row " << row;
    EXPECT_EQ(shown.text(row, 2, 1), "│");
    EXPECT_EQ(shown.text(row, 77, 1), "│");
  }
  for (int row = 4; row <= 16; ++row) {
    for (int column = 2; column <= 77; ++column) {
      ASSERT_EQ(shown.attr(row, column), 0x07) << row << "," << column;
    }
  }
  // Outside the frame nothing was touched.
  EXPECT_EQ(shown.attr(3, 2), 0x1F);
  EXPECT_EQ(shown.attr(17, 40), 0x1F);
  EXPECT_EQ(shown.attr(10, 1), 0x1F);
  EXPECT_EQ(shown.attr(10, 78), 0x1F);
}

// Marker cells by key: row, column, attribute.
struct Marker {
  // The attribute tells the colour of the key as well: 0x70 for a white key, 0x07 for a black one.
  int key, row, column, attr;
};
// White keys have their cells five columns apart in row 13, from column 5 for key 1 to column 75
// for key 25. Black keys use row 10, in the gaps between them.
const Marker MARKERS[] = {
    {1, 13, 5, 0x70},  {2, 10, 7, 0x07},  {3, 13, 10, 0x70}, {4, 10, 13, 0x07}, {5, 13, 15, 0x70},
    {6, 10, 18, 0x07}, {7, 13, 20, 0x70}, {8, 13, 25, 0x70}, {9, 10, 27, 0x07}, {10, 13, 30, 0x70},
    {11, 10, 33, 0x07}, {12, 13, 35, 0x70}, {13, 13, 40, 0x70}, {14, 10, 42, 0x07}, {15, 13, 45, 0x70},
    {16, 10, 48, 0x07}, {17, 13, 50, 0x70}, {18, 10, 53, 0x07}, {19, 13, 55, 0x70}, {20, 13, 60, 0x70},
    {21, 10, 63, 0x07}, {22, 13, 65, 0x70}, {23, 10, 68, 0x07}, {24, 13, 70, 0x70}, {25, 13, 75, 0x70},
};

TEST(Piano, MarkersSitOnTheirKeys) {
  Session m;
  std::vector<uint8_t> before, marked, unmarked;
  m.run([&] {
    prepare();
    draw_keyboard();
    // Taken after the keyboard is drawn, so the later comparison counts the markers alone.
    before = shot(m).cells;
    for (const Marker& k : MARKERS) mark_key(k.key);
    marked = shot(m).cells;
    for (const Marker& k : MARKERS) unmark_key(k.key);
    unmark_key(0);  // no key: nothing
    unmarked = shot(m).cells;
  });
  // A cell is two bytes, character then attribute, with 80 cells to a row. Row 13, column 5 starts
  // at byte (13 * 80 + 5) * 2 = 2090.
  auto cell = [](const std::vector<uint8_t>& cells, int row, int column, int byte) {
    return cells[static_cast<size_t>((row * 80 + column) * 2 + byte)];
  };
  int changed = 0;
  // Both bytes are compared, but a cell counts once. On a black key the attribute stays 0x07 and
  // just the character differs.
  for (size_t i = 0; i < marked.size(); i += 2) changed += marked[i] != before[i] || marked[i + 1] != before[i + 1];
  EXPECT_EQ(changed, 25) << "each marker writes one cell";
  for (const Marker& k : MARKERS) {
    SCOPED_TRACE("key " + std::to_string(k.key));
    // A white key's sign lies on its grey block, a black key's in its gap.
    EXPECT_EQ(cell(before, k.row, k.column, 0), k.attr == 0x70 ? 0xDB : ' ');
    EXPECT_EQ(cell(marked, k.row, k.column, 0), NOTE_SIGN);
    EXPECT_EQ(cell(marked, k.row, k.column, 1), k.attr);
    // Unmarking writes a space and not the old block. On a white key the space in 0x70 shows the
    // same grey as the block in 0x07, so the key looks whole although its bytes differ from
    // before.
    EXPECT_EQ(cell(unmarked, k.row, k.column, 0), ' ');
    EXPECT_EQ(cell(unmarked, k.row, k.column, 1), k.attr);
  }
}

// A click on (row, column) chooses key (0: nothing).
struct Click {
  int row, column, key;
};
// The edges can't be read off the picture alone: the half block in column 8 counts for key 3, the
// one in column 28 for none. In row 21 the columns 30, 35, 44, 50 and 64 lie directly beside the
// clickable texts.
const Click CLICKS[] = {
    // Every key at its marker cell.
    {13, 5, 1}, {10, 7, 2}, {13, 10, 3}, {10, 13, 4}, {13, 15, 5}, {10, 18, 6}, {13, 20, 7},
    {13, 25, 8}, {10, 27, 9}, {13, 30, 10}, {10, 33, 11}, {13, 35, 12}, {13, 40, 13}, {10, 42, 14},
    {13, 45, 15}, {10, 48, 16}, {13, 50, 17}, {10, 53, 18}, {13, 55, 19}, {13, 60, 20}, {10, 63, 21},
    {13, 65, 22}, {10, 68, 23}, {13, 70, 24}, {13, 75, 25},
    // A black key's gap selects it; below it one of the white neighbours.
    {5, 6, 2}, {11, 9, 2}, {12, 6, 1}, {15, 7, 1}, {12, 8, 3}, {14, 12, 3}, {12, 13, 3},
    {5, 3, 1}, {11, 5, 1}, {5, 10, 3}, {8, 22, 7}, {8, 23, 8}, {12, 27, 8}, {12, 29, 10},
    {5, 38, 13}, {12, 33, 12}, {15, 42, 13}, {12, 43, 15}, {6, 61, 21}, {9, 64, 21}, {12, 63, 22},
    // The top key reaches from row 5 to row 15.
    {5, 73, 25}, {5, 76, 25}, {15, 73, 25}, {15, 76, 25}, {12, 72, 24}, {11, 72, 24},
    // Separations that belong to no key, the frame, and rows outside the keys.
    {12, 28, 0}, {15, 28, 0}, {4, 10, 0}, {16, 10, 0}, {3, 40, 0}, {17, 40, 0}, {10, 2, 0},
    {10, 77, 0}, {21, 5, 0}, {21, 30, 0}, {21, 35, 0}, {21, 44, 0}, {21, 50, 0}, {21, 64, 0},
    {20, 40, 0},
};

TEST(Piano, ClicksChooseTheKeyUnderThePress) {
  Session m;
  std::vector<Answer> right, wrong;
  for (const Click& c : CLICKS) {
    m.script().click(c.row, c.column);
    // Without the ESC the entry would wait on and take the next click in the table, shifting the
    // results after it. If the dead click did choose a key, the answer would not be ESCAPE.
    if (c.key == 0) m.script().key(KEY_ESC);  // the click did nothing
  }
  for (const Click& c : CLICKS) {
    // Second round for the WRONG answers; dead clicks are left out because they choose nothing to
    // compare.
    if (c.key != 0) m.script().click(c.row, c.column);
  }
  m.run([&] {
    prepare();
    draw_keyboard();
    // A dead click still needs some expected key, and 1 serves, as the entry is to end by ESC
    // anyway.
    for (const Click& c : CLICKS) right.push_back(ask_note(c.key == 0 ? 1 : c.key, 0, 7));
    for (const Click& c : CLICKS) {
      // Expects the next key up, or key 1 after 25 to stay in range, so the same click must now be
      // judged wrong.
      if (c.key != 0) wrong.push_back(ask_note(c.key == 25 ? 1 : c.key + 1, 0, 7));
    }
  });
  // The wrong list has no entries for dead clicks, so it needs its own index beside i.
  size_t w = 0;
  for (size_t i = 0; i < std::size(CLICKS); ++i) {
    const Click& c = CLICKS[i];
    SCOPED_TRACE("click at " + std::to_string(c.row) + "," + std::to_string(c.column));
    EXPECT_EQ(right[i], c.key == 0 ? Answer::ESCAPE : Answer::RIGHT);
    if (c.key != 0) {
      EXPECT_EQ(wrong[w++], Answer::WRONG);
    }
  }
}

// Fixture for one ask_note with the screen read at chosen points.
struct Entry : ::testing::Test {
  Session m;
  // The session takes its options at construction, so a derived fixture can choose another display
  // only through this parameter.
  explicit Entry(Options o = {}) : m(o) {}
  std::vector<Shot> shots;
  // A script step that keeps what the screen shows now.
  void keep() {
    // The shot is taken when the script arrives at this step, not when keep is called. Shots are
    // numbered in that order, and one pushed after ask_note comes behind them.
    m.script().call([this] { shots.push_back(shot(m)); });
  }
  bool marked(size_t shot, int key) const {
    const KeyGeometry& g = key_geometry[key];
    return shots[shot].ch(g.marker_row, g.marker_column) == NOTE_SIGN;
  }
  int marks(size_t shot) const {
    int n = 0;
    // Counts signs over the whole keyboard, the start key's included, so a cursor standing
    // elsewhere gives 2.
    for (int k = 1; k <= 25; ++k) n += marked(shot, k);
    return n;
  }
};

TEST_F(Entry, WithNoStartKeyEnterAndLeftWaitForTheFirstRight) {
  auto& s = m.script();
  // With start key 0 the cursor is on no key: ENTER has nothing to choose and LEFT nowhere to go,
  // so neither may end the entry or draw a sign.
  s.key(KEY_ENTER).key(KEY_LEFT);
  keep();  // 0: nothing marked yet
  s.key(KEY_RIGHT);
  keep();  // 1: key 1
  s.key(KEY_LEFT);
  keep();  // 2: still key 1
  s.key(KEY_ENTER);
  Answer result = Answer::NONE;
  m.run([&] {
    prepare();
    draw_keyboard();
    result = ask_note(1, 0, 7);
    // This becomes shot 3, after the three taken while the entry waited.
    shots.push_back(shot(m));
  });
  EXPECT_EQ(result, Answer::RIGHT);
  EXPECT_EQ(marks(0), 0);
  EXPECT_TRUE(marked(1, 1));
  EXPECT_EQ(marks(1), 1);
  EXPECT_TRUE(marked(2, 1));
  EXPECT_EQ(marks(3), 0) << "the moving sign goes away when a key is chosen";
}

TEST_F(Entry, CursorStopsAtTheEndsAndPassesTheStartKeyWithoutErasingIt) {
  auto& s = m.script();
  // Starting from 22, the cursor goes to 23, 24 and 25, and the fourth press must not run past the
  // last key or wrap.
  for (int i = 0; i < 4; ++i) s.key(KEY_RIGHT);
  keep();  // 0: three RIGHTs reach 25, the fourth does nothing
  s.key(KEY_RIGHT);
  keep();  // 1: still on 25
  // Five steps down from 25 end on 20. That is right only if the two surplus RIGHTs were dropped
  // and not remembered.
  for (int i = 0; i < 5; ++i) s.key(KEY_LEFT);
  keep();  // 2: on 20, having passed 22
  s.key(KEY_ENTER);
  Answer result = Answer::NONE;
  bool start_kept = false;
  m.run([&] {
    prepare();
    draw_keyboard();
    mark_key(22);
    result = ask_note(20, 22, 8);
    const KeyGeometry& g = key_geometry[22];
    // Read after the entry has ended, when the moving sign on 20 is gone but the start key must
    // still carry its own.
    start_kept = shot(m).ch(g.marker_row, g.marker_column) == NOTE_SIGN;
  });
  EXPECT_EQ(result, Answer::RIGHT);
  EXPECT_TRUE(marked(0, 25));
  EXPECT_TRUE(marked(0, 22));
  EXPECT_EQ(marks(0), 2);
  EXPECT_TRUE(marked(1, 25));
  EXPECT_EQ(marks(1), 2);
  EXPECT_TRUE(marked(2, 20));
  EXPECT_TRUE(marked(2, 22)) << "passing over the start key leaves its sign";
  EXPECT_FALSE(marked(2, 21));
  EXPECT_FALSE(marked(2, 23));
  EXPECT_EQ(marks(2), 2);
  EXPECT_TRUE(start_kept) << "choosing another key keeps the start key's sign";
}

TEST_F(Entry, LeftStopsAtTheLowestKey) {
  auto& s = m.script();
  // From key 3 two presses reach key 1 and the other two must do nothing.
  for (int i = 0; i < 4; ++i) s.key(KEY_LEFT);
  keep();
  s.key(KEY_ENTER);
  Answer result = Answer::NONE;
  m.run([&] {
    prepare();
    draw_keyboard();
    mark_key(3);
    result = ask_note(5, 3, 8);
  });
  // Key 1 is chosen where 5 was expected; going below the lowest key would leave no valid key to
  // mark.
  EXPECT_EQ(result, Answer::WRONG);
  EXPECT_TRUE(marked(0, 1));
  EXPECT_TRUE(marked(0, 3));
  EXPECT_EQ(marks(0), 2);
}

TEST_F(Entry, EnterOnTheStartKeyTakesItsSignAway) {
  m.script().key(KEY_ENTER);
  Answer result = Answer::NONE;
  // Starts as true so that the test can't pass unless the screen is really read.
  bool shown = true;
  m.run([&] {
    prepare();
    draw_keyboard();
    mark_key(9);
    // Start key and chosen key are the same here, so clearing the cursor's sign also clears the
    // start key's. Choosing by a click behaves differently.
    result = ask_note(9, 9, 8);
    const KeyGeometry& g = key_geometry[9];
    shown = shot(m).ch(g.marker_row, g.marker_column) == NOTE_SIGN;
  });
  EXPECT_EQ(result, Answer::RIGHT);
  EXPECT_FALSE(shown);
}

TEST_F(Entry, PromptSpotsAndTheirClearing) {
  keep();  // 0: while waiting
  m.script().key(KEY_RIGHT).key(KEY_ENTER);
  m.run([&] {
    prepare();
    // Leftovers in both rows, one of them at column 70 beyond the row 21 texts, show that the rows
    // are cleared and not just written over.
    screen_write_text(colour_scheme.text_attr, 20, 3, "old text on row twenty");
    screen_write_text(colour_scheme.text_attr, 21, 70, "xxxx");
    draw_keyboard();
    ask_note(2, 0, 3);
    shots.push_back(shot(m));
  });
  const std::string prompt = answer_prompts[3];
  // The prompt is centred, with an odd spare column going to the right. The length is in bytes, so
  // this holds for prompts with one byte to a character.
  const int column = (80 - static_cast<int>(prompt.size())) / 2;
  const Shot& asked = shots[0];
  EXPECT_EQ(asked.text(20, column, static_cast<int>(prompt.size())), prompt);
  EXPECT_EQ(trim(asked.text(20, 3, 74)), prompt) << "the old text is cleared";
  // 0x0B is the text colour 0x03 with the intensity bit 0x08 added.
  EXPECT_EQ(asked.attr(20, column), 0x0B) << "bright text colour";
  EXPECT_EQ(asked.text(21, 14, 16), "SPACE BAR Repeat");
  EXPECT_EQ(asked.text(21, 36, 8), "F1  Help");
  EXPECT_EQ(asked.text(21, 51, 13), "ESC MAIN MENU");
  EXPECT_EQ(asked.text(21, 70, 4), "    ");
  EXPECT_EQ(shots[0].attr(21, 14), 0x03);
  EXPECT_EQ(shots[0].attr(21, 51), 0x03);
  // A chosen key clears both rows.
  EXPECT_EQ(trim(shots[1].text(20, 3, 77)), "");
  // RIGHT and ENTER chose key 1 where 2 was asked, so a wrong answer clears the rows as well.
  EXPECT_EQ(shots[1].text(21, 3, 74), std::string(74, ' '));
  EXPECT_EQ(shots[1].attr(20, 40), 0x03);
}

// Key or click -> answer, and what the spot looks like afterwards.
struct Request {
  // Decides which members count: row and column for a click, key otherwise.
  bool click;
  uint16_t key;
  int row, column;
  Answer answer;
};

TEST_F(Entry, RepeatHelpAndEscapeByKeyAndByClick) {
  const Request requests[] = {
      {false, KEY_SPACE, 0, 0, Answer::REPEAT}, {false, KEY_F1, 0, 0, Answer::HELP},
      {false, KEY_ESC, 0, 0, Answer::ESCAPE},   {true, 0, 21, 14, Answer::REPEAT},
      {true, 0, 21, 29, Answer::REPEAT},         {true, 0, 21, 36, Answer::HELP},
      {true, 0, 21, 43, Answer::HELP},           {true, 0, 21, 51, Answer::ESCAPE},
      {true, 0, 21, 63, Answer::ESCAPE},
  };
  for (const Request& r : requests) {
    if (r.click) {
      m.script().click(r.row, r.column);
    } else {
      m.script().key(r.key);
    }
  }
  std::vector<Answer> answers;
  std::vector<Shot> after;
  m.run([&] {
    prepare();
    draw_keyboard();
    for (size_t i = 0; i < std::size(requests); ++i) {
      // Each call must end on exactly one request, or the answers after it move out of step. The
      // click columns are the first and last of each text: 14 and 29, 36 and 43, 51 and 63.
      answers.push_back(ask_note(5, 0, 7));
      after.push_back(shot(m));
    }
  });
  for (size_t i = 0; i < std::size(requests); ++i) {
    const Request& r = requests[i];
    SCOPED_TRACE("request " + std::to_string(i));
    EXPECT_EQ(answers[i], r.answer);
    // The prompt stays; a clicked spot shows in the highlight colour.
    EXPECT_EQ(after[i].ch(20, 18), 'U');
    // The first column of the text that belongs to the answer, for requests made by key too, where
    // the colour must stay normal.
    const int spot_column = r.answer == Answer::REPEAT ? 14 : r.answer == Answer::HELP ? 36 : 51;
    EXPECT_EQ(after[i].attr(21, spot_column), r.click ? 0x0B : 0x03);
  }
}

TEST_F(Entry, SpaceTakesTheMovingSignAway) {
  m.script().key(KEY_RIGHT).key(KEY_RIGHT).key(KEY_SPACE);
  Answer result = Answer::NONE;
  // Becomes 0 only after the entry returns, so -1 would show that the counting was never reached.
  int signs = -1;
  m.run([&] {
    prepare();
    draw_keyboard();
    result = ask_note(5, 0, 7);
    signs = 0;
    for (int k = 1; k <= 25; ++k) {
      const KeyGeometry& g = key_geometry[k];
      signs += shot(m).ch(g.marker_row, g.marker_column) == NOTE_SIGN;
    }
  });
  EXPECT_EQ(result, Answer::REPEAT);
  EXPECT_EQ(signs, 0);
}

TEST_F(Entry, AClickOnAKeyLeavesTheSignWhereItWas) {
  // The cursor moved to 11 from start 10; a click on 15 takes 11's sign away
  // and keeps the start key's; a second entry's click on its own start key
  // leaves that sign.
  m.script().key(KEY_RIGHT).click(13, 45).click(10, 33);
  Answer a = Answer::NONE, b = Answer::NONE;
  m.run([&] {
    prepare();
    draw_keyboard();
    mark_key(10);
    // The click at row 13, column 45 is key 15, the key expected.
    a = ask_note(15, 10, 8);
    shots.push_back(shot(m));
    // The screen carries over to the second entry, so the old start sign has to be removed by hand
    // before the new one is set.
    unmark_key(10);
    mark_key(11);
    // The click at row 10, column 33 hits start key 11 itself. Unlike ENTER on the start key, it
    // must leave the sign in place.
    b = ask_note(12, 11, 8);
    shots.push_back(shot(m));
  });
  EXPECT_EQ(a, Answer::RIGHT);
  EXPECT_EQ(b, Answer::WRONG);
  EXPECT_TRUE(marked(0, 10));
  EXPECT_FALSE(marked(0, 11));
  EXPECT_FALSE(marked(0, 15)) << "a click does not move the sign to the key";
  EXPECT_TRUE(marked(1, 11));
  EXPECT_EQ(marks(1), 1);
}

TEST_F(Entry, OtherKeysAreIgnored) {
  // Letters, other function keys, Alt+keypad codes 1-25 and keys whose code
  // is negative as a 16-bit number all leave the entry waiting.
  const uint16_t others[] = {0x1E61, 0x3C00, 0x4400, 0x0005, 0x0019, 0x4800, 0x5000, 0x0F09, 0x0E08, 0x8500, 0x8600};
  // Codes 5 and 25 equal key numbers, so an entry that took them for chosen keys would end here
  // and never reach the shot.
  for (uint16_t k : others) m.script().key(k);
  keep();
  // Two RIGHTs give key 2 only if the cursor is still on no key, so a right answer also proves
  // that none of the ignored keys moved it.
  m.script().key(KEY_RIGHT).key(KEY_RIGHT).key(KEY_PAD_ENTER);
  Answer result = Answer::NONE;
  Shot start;
  m.run([&] {
    prepare();
    draw_keyboard();
    start = shot(m);
    result = ask_note(2, 0, 7);
  });
  EXPECT_EQ(result, Answer::RIGHT) << "keypad ENTER chooses like ENTER";
  // Apart from the prompt rows, nothing changed while those keys came.
  for (int row = 0; row < 20; ++row) {
    for (int column = 0; column < 80; ++column) {
      // Characters alone are compared; a sign drawn on a key would show up here.
      ASSERT_EQ(shots[0].ch(row, column), start.ch(row, column)) << row << "," << column;
    }
  }
}

struct MonoEntry : Entry {
  MonoEntry() : Entry(Options{.mono = true}) {}
};

TEST_F(MonoEntry, PromptIsBrightWhiteAndTheKeyboardStaysGrey) {
  keep();
  // Column 55 is inside "ESC MAIN MENU", so the entry ends by a click and leaves that text
  // highlighted.
  m.script().click(21, 55);
  m.run([&] {
    prepare();
    draw_keyboard();
    mark_key(1);
    ask_note(5, 1, 8);
    shots.push_back(shot(m));
  });
  const int column = (80 - static_cast<int>(std::string(answer_prompts[8]).size())) / 2;
  // In mono the normal colour is 0x07, and the same intensity bit makes it 0x0F.
  EXPECT_EQ(shots[0].attr(20, column), 0x0F);
  EXPECT_EQ(shots[0].attr(21, 14), 0x07);
  // The start key's cell has the same attribute as on a colour display, and so has the keyboard
  // cell checked next: the keys don't follow the colour scheme.
  EXPECT_EQ(shots[0].attr(13, 5), 0x70);
  EXPECT_EQ(shots[0].attr(8, 40), 0x07);
  EXPECT_EQ(shots[1].attr(21, 51), 0x0F) << "the clicked spot in the highlight colour";
}

}  // namespace
