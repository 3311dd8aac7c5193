// The text entry field: key sequences against the text, the cursor, the view
// and the cells of the input area.
#include "tui/text_field.h"

#include <gtest/gtest.h>

#include <cstring>

#include "field_session.h"
#include "platform/cp437.h"
#include "tui/form.h"

using pc::headless::Session;

namespace {

constexpr int ROW = 10, COLUMN = 20;
// Key codes hold the scan code in the high byte and the character in the low byte. These Alt keys
// carry no character, so their low byte is zero.
constexpr KeyCode KEY_ALT_N = 0x3100, KEY_ALT_A = 0x1E00, KEY_ALT_1 = 0x7800;

// A field record with its buffer and guard bytes behind it.
struct Field {
  TextField f{};
  char buffer[64] = {};
  // Sits directly behind the buffer, so a write running past its 64 bytes changes a G.
  char guard[8] = {'G', 'G', 'G', 'G', 'G', 'G', 'G', 'G'};

  // The record points at this object's own buffer, so a Field must not be copied: the copy's
  // record would still edit the first one's text. FM_RESET comes last so that it works on the
  // finished record.
  Field(const char* text, int16_t max_length, int16_t width, uint16_t char_class, int16_t insert,
        const char* template_chars = nullptr) {
    std::strncpy(buffer, text, sizeof buffer - 1);
    f = form_text_field(ROW, 5, "Name:", COLUMN, width, max_length, char_class, buffer);
    f.label_attr = 0x07;
    f.attr = 0x70;
    f.template_chars = template_chars;
    f.insert = insert;
    text_field(FM_RESET, &f);
  }
  bool guard_intact() const { return std::memcmp(guard, "GGGGGGGG", 8) == 0; }
};

// Runs the field until a key of its accept list ends it, collecting the
// result of every run.
std::vector<int16_t> run_until_accepted(TextField& f) {
  std::vector<int16_t> results;
  int16_t r;
  // The accepting result is stored too. The limit of 400 ends the loop if results keep coming
  // without it, and leaves room for the longest script here, about 200 keys.
  do {
    r = text_field(FM_RUN, &f);
    results.push_back(r);
  } while (r != FIELD_KEY_ACCEPTED && results.size() < 400);
  return results;
}

// One key sequence with its expected end state. want_cursor and want_first are indexes into the
// text, not screen columns. want_results has an entry only for a run that returned: a key handled
// without ending the run, such as Del at the start of a text, leaves none.
struct KeyCase {
  const char* name;
  const char* text;
  int16_t max_length, width;
  uint16_t char_class;
  int16_t insert;
  std::vector<KeyCode> keys;  // TAB is added to end the run
  const char* want_text;
  int16_t want_cursor, want_first;
  std::vector<int16_t> want_results;  // the run results before the TAB
};

const KeyCode TAB = KEY_TAB;
std::vector<KeyCode> chars(const char* s) { return field_session::keys_of(s); }

// In TypingScrollsOneAtATime six characters in a three-cell view leave the cursor at 6 and
// first_visible at 4, so the cursor is on the last cell. A full text has no position behind its
// last character: after 12 in a two-character field the cursor stays at 1 and the result is
// FIELD_AT_END. In CtrlLeftWordStartThenPrevious, End and two Lefts go from 11 to 9, the first
// Ctrl+Left goes to 8, the start of ghi, and the second to 4.
const KeyCase KEY_CASES[] = {
    {"DigitsOverwriteFillsThenAtEnd", "", 2, 2, CC_DIGITS, 0, chars("12"), "12", 1, 0,
     {FIELD_MOVED, FIELD_AT_END}},
    {"LetterInDigitsRefused", "1", 3, 3, CC_DIGITS, 0, chars("a"), "1", 0, 0, {FIELD_KEY_OTHER}},
    {"PathUpperCases", "", 20, 20, CC_PATH | CC_UPPER, 0, chars("c:\\a b/*x"), "C:\\ABX", 6, 0,
     {FIELD_MOVED, FIELD_MOVED, FIELD_MOVED, FIELD_MOVED, FIELD_KEY_OTHER, FIELD_MOVED,
      FIELD_KEY_OTHER, FIELD_KEY_OTHER, FIELD_MOVED}},
    {"BackspaceAtStart", "ab", 5, 5, CC_ANY, 0, {KEY_BACKSPACE}, "ab", 0, 0, {FIELD_AT_START}},
    {"BackspaceAtEndDeletesLast", "abc", 5, 5, CC_ANY, 0, {KEY_END, KEY_BACKSPACE}, "ab", 2, 0,
     {FIELD_MOVED, FIELD_MOVED}},
    {"DelAtEndNothingToDelete", "ab", 5, 5, CC_ANY, 0, {KEY_END, KEY_DEL}, "ab", 2, 0,
     {FIELD_MOVED, TF_NOTHING_TO_DELETE}},
    {"DelAtStart", "abc", 5, 5, CC_ANY, 0, {KEY_DEL}, "bc", 0, 0, {}},
    {"EndOnFullTextStaysOnLast", "abc", 3, 3, CC_ANY, 0, {KEY_END}, "abc", 2, 0, {FIELD_MOVED}},
    {"HomeAfterEnd", "abcdef", 10, 3, CC_ANY, 0, {KEY_END, KEY_HOME}, "abcdef", 0, 0,
     {FIELD_MOVED, FIELD_MOVED}},
    {"InsertToCapacityIsFull", "bcd", 4, 4, CC_ANY, 1, chars("a"), "abcd", 1, 0, {TF_FULL}},
    {"InsertIntoFullDropsLast", "abcd", 4, 4, CC_ANY, 1, chars("z"), "zabc", 1, 0, {TF_FULL}},
    {"InsertInMiddle", "ac", 5, 5, CC_ANY, 1, {KEY_RIGHT, 'b'}, "abc", 2, 0, {FIELD_MOVED, FIELD_MOVED}},
    {"OverwriteReplaces", "abc", 5, 5, CC_ANY, 0, chars("X"), "Xbc", 1, 0, {FIELD_MOVED}},
    {"InsKeyTogglesMode", "ac", 5, 5, CC_ANY, 0, {KEY_INS, KEY_RIGHT, 'b'}, "abc", 2, 0,
     {FIELD_MOVED, FIELD_MOVED}},
    {"TypingScrollsOneAtATime", "", 10, 3, CC_ANY, 0, chars("abcdef"), "abcdef", 6, 4,
     std::vector<int16_t>(6, FIELD_MOVED)},
    {"RightAtEndOfText", "ab", 5, 5, CC_ANY, 0, {KEY_END, KEY_RIGHT}, "ab", 2, 0,
     {FIELD_MOVED, FIELD_AT_END}},
    {"LeftAtStartStays", "ab", 5, 5, CC_ANY, 0, {KEY_LEFT}, "ab", 0, 0, {FIELD_AT_START}},
    {"GreyKeysAsPlain", "abc", 5, 5, CC_ANY, 0, {KEY_GREY_END, KEY_GREY_LEFT, KEY_GREY_DEL}, "ab", 2, 0,
     {FIELD_MOVED, FIELD_MOVED}},
    {"CtrlRightToNextWordThenEnd", "abc def", 10, 10, CC_ANY, 0,
     {KEY_CTRL_RIGHT, KEY_CTRL_RIGHT, KEY_GREY_CTRL_RIGHT}, "abc def", 7, 0,
     {FIELD_MOVED, FIELD_MOVED}},
    {"CtrlLeftWordStartThenPrevious", "abc def ghi", 20, 20, CC_ANY, 0,
     {KEY_END, KEY_LEFT, KEY_LEFT, KEY_CTRL_LEFT, KEY_CTRL_LEFT}, "abc def ghi", 4, 0,
     {FIELD_MOVED, FIELD_MOVED, FIELD_MOVED, FIELD_MOVED, FIELD_MOVED}},
    {"AltNInAccentedField", "", 5, 5, CC_LETTERS | CC_ACCENTED, 0, {KEY_ALT_N, KEY_ALT_A, KEY_ALT_1},
     CP437("ñá¡"), 3, 0, {FIELD_MOVED, FIELD_MOVED, FIELD_MOVED}},
    {"AltNInPlainLetters", "", 5, 5, CC_LETTERS, 0, {KEY_ALT_N}, "", 0, 0, {FIELD_KEY_OTHER}},
    {"AltNInPathField", "", 5, 5, CC_PATH, 0, {KEY_ALT_N}, "", 0, 0, {FIELD_KEY_OTHER}},
    {"AltNInAnyField", "", 5, 5, CC_ANY, 0, {KEY_ALT_N}, CP437("ñ"), 1, 0, {FIELD_MOVED}},
    {"UpperDoesNotTouchAccents", "", 5, 5, CC_ANY | CC_UPPER, 0, {KEY_ALT_N, 'n'}, CP437("ñN"), 2, 0,
     {FIELD_MOVED, FIELD_MOVED}},
    {"SignAndExponent", "", 10, 10, CC_DIGITS | CC_EXPONENT, 0, chars("-1.5e3x"), "-1.5e3", 6, 0,
     {FIELD_MOVED, FIELD_MOVED, FIELD_MOVED, FIELD_MOVED, FIELD_MOVED, FIELD_MOVED, FIELD_KEY_OTHER}},
    {"PunctuationTakesSpace", "", 10, 10, CC_LETTERS | CC_PUNCT, 0, chars("a b"), "a b", 3, 0,
     {FIELD_MOVED, FIELD_MOVED, FIELD_MOVED}},
    // Ctrl+A, Ctrl+[ (an escape byte), Ctrl+Backspace (DEL), Ctrl+Enter (LF)
    // and a bare escape byte never reach the text, whatever the class.
    {"ControlCharactersRefused", "ab", 10, 10, CC_ANY, 1,
     {0x1E01, 0x1A1B, 0x0E7F, 0x1C0A, 0x001B}, "ab", 0, 0,
     {FIELD_KEY_OTHER, FIELD_KEY_OTHER, FIELD_KEY_OTHER, FIELD_KEY_OTHER, FIELD_KEY_OTHER}},
};

class TextFieldKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(TextFieldKeys, TextCursorViewAndCells) {
  const KeyCase& c = GetParam();
  Session m;
  for (KeyCode k : c.keys) m.script().key(k);
  m.script().key(TAB);
  // Built after the session starts, since the constructor already calls text_field.
  Field fld(c.text, c.max_length, c.width, c.char_class, c.insert);
  std::vector<int16_t> results;
  const Shot shown = field_session::run(m, [&] {
    text_field(FM_DRAW, &fld.f);
    results = run_until_accepted(fld.f);
  });
  std::vector<int16_t> want = c.want_results;
  want.push_back(FIELD_KEY_ACCEPTED);
  EXPECT_EQ(results, want);
  EXPECT_STREQ(fld.buffer, c.want_text);
  EXPECT_EQ(fld.f.cursor, c.want_cursor);
  EXPECT_EQ(fld.f.first_visible, c.want_first);
  EXPECT_EQ(fld.f.last_key, KEY_TAB);
  EXPECT_TRUE(fld.guard_intact());
  // The input area shows the text from first_visible on, padded with blanks.
  std::string visible(fld.buffer + std::min<size_t>(c.want_first, std::strlen(fld.buffer)));
  // Pads a short text and cuts a long one: abcdef from index 4 in width 3 becomes ef and a blank.
  // The start above is clamped to the text length, so it cannot run past the closing zero.
  visible.resize(c.width, ' ');
  for (int j = 0; j < c.width; ++j) {
    // char may be signed; without the cast an accented character such as 0xA4 would then be
    // negative and not match the cell's byte.
    EXPECT_EQ(shown.ch(ROW, COLUMN + j), static_cast<uint8_t>(visible[j])) << "cell " << j;
    EXPECT_EQ(shown.attr(ROW, COLUMN + j), 0x70) << "cell " << j;
  }
  EXPECT_EQ(shown.text(ROW, 5, 5), "Name:");
}

// The case name becomes part of the test name, so it has to be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, TextFieldKeys, ::testing::ValuesIn(KEY_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A refused character and a key the field does not handle both return FIELD_KEY_OTHER. last_key
// tells them apart: zero for the refused a, the key code itself for F1 and Up.
TEST(TextField, RefusedCharacterLeavesLastKeyZero) {
  Session m;
  m.script().key('a').key(KEY_F1).key(KEY_UP);
  Field fld("1", 3, 3, CC_DIGITS, 0);
  std::vector<KeyCode> keys;
  field_session::run(m, [&] {
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(text_field(FM_RUN, &fld.f), FIELD_KEY_OTHER);
      keys.push_back(fld.f.last_key);
    }
  });
  EXPECT_EQ(keys, (std::vector<KeyCode>{0, KEY_F1, KEY_UP}));
  EXPECT_STREQ(fld.buffer, "1");
  EXPECT_EQ(fld.f.modified, 0);
}

// Moving the cursor does not set the flag; overwriting the b does. FM_RESET clears the flag but
// keeps the edited text, so the buffer still reads ax.
TEST(TextField, ModifiedSetByTypingClearedByReset) {
  Session m;
  m.script().key(KEY_RIGHT).key(KEY_TAB).key('x').key(KEY_TAB);
  Field fld("ab", 5, 5, CC_ANY, 0);
  std::vector<int16_t> flags;
  field_session::run(m, [&] {
    run_until_accepted(fld.f);
    flags.push_back(fld.f.modified);
    run_until_accepted(fld.f);
    flags.push_back(fld.f.modified);
    text_field(FM_RESET, &fld.f);
    flags.push_back(fld.f.modified);
  });
  EXPECT_EQ(flags, (std::vector<int16_t>{0, 1, 0}));
  EXPECT_STREQ(fld.buffer, "ax");
}

// Template characters stay where they are: the cursor steps over them, and
// Del closes up only within the group.
TEST(TextField, TemplateGroups) {
  Session m;
  // The 9 makes 19/34/56. After Home, Del removes the 1, the 9 moves up, and the freed second cell
  // becomes a blank instead of pulling the slash along.
  m.script().key(KEY_RIGHT).key('9').key(KEY_HOME).key(KEY_DEL).key(KEY_TAB);
  Field fld("12/34/56", 8, 8, CC_DIGITS, 0, "/");
  std::vector<int16_t> results;
  std::vector<int16_t> cursors;
  const Shot shown = field_session::run(m, [&] {
    int16_t r;
    do {
      r = text_field(FM_RUN, &fld.f);
      results.push_back(r);
      cursors.push_back(fld.f.cursor);
    } while (r != FIELD_KEY_ACCEPTED);
  });
  // Right to 1; '9' over the second digit, then past the slash onto 3.
  EXPECT_EQ(cursors[0], 1);
  EXPECT_EQ(cursors[1], 3);
  EXPECT_STREQ(fld.buffer, "9 /34/56");
  EXPECT_EQ(shown.text(ROW, COLUMN, 8), "9 /34/56");
}

// Insert mode also stays inside the group: 7 goes in front, the 1 moves to the second cell and the
// 2 drops out, while the slash and 34 keep their places.
TEST(TextField, InsertInTemplateGroupLosesGroupEnd) {
  Session m;
  m.script().key('7').key(KEY_TAB);
  Field fld("12/34", 5, 5, CC_DIGITS, 1, "/");
  field_session::run(m, [&] { run_until_accepted(fld.f); });
  EXPECT_STREQ(fld.buffer, "71/34");
  EXPECT_EQ(fld.f.cursor, 1);
}

TEST(TextField, CursorShapeFollowsMode) {
  Session m;
  std::vector<uint16_t> shapes;
  // The call steps run between the keys, while the field is still active, so they see the shape of
  // the current mode: underline for overwrite, then block after Ins.
  m.script().call([&] { shapes.push_back(shot(m).cursor_shape); }).key(KEY_INS);
  m.script().call([&] { shapes.push_back(shot(m).cursor_shape); }).key(KEY_TAB);
  Field fld("", 5, 5, CC_ANY, 0);
  field_session::run(m, [&] { run_until_accepted(fld.f); });
  EXPECT_EQ(shapes, (std::vector<uint16_t>{CURSOR_SHAPE_UNDERLINE_COLOUR, CURSOR_SHAPE_BLOCK_COLOUR}));
  EXPECT_EQ(fld.f.insert, 1);
}

TEST(TextField, HardwareCursorFollowsTheCaret) {
  Session m;
  std::vector<int> columns;
  // The cursor is at index 4 and the view starts at 2, so the caret is in cell 4 - 2 = 2. Home
  // brings it back to cell 0.
  m.script().text("abcd").call([&] { columns.push_back(shot(m).cursor_column); });
  m.script().key(KEY_HOME).call([&] { columns.push_back(shot(m).cursor_column); }).key(KEY_TAB);
  Field fld("", 10, 3, CC_ANY, 0);
  const Shot shown = field_session::run(m, [&] { run_until_accepted(fld.f); });
  // After four characters in a three-cell area the cursor sits in the last cell.
  EXPECT_EQ(columns, (std::vector<int>{COLUMN + 2, COLUMN}));
  EXPECT_EQ(shown.cursor_row, ROW);
}

TEST(TextField, ClickPlacesCursorOrAfterText) {
  Session m;
  std::vector<int16_t> cursors;
  // The first click hits the b, index 1. The second hits cell 7, behind the three characters, and
  // puts the cursor at 3, the end of the text.
  m.script().click(ROW, COLUMN + 1).call([&] {}).key(KEY_TAB);
  m.script().click(ROW, COLUMN + 7).call([&] {}).key(KEY_TAB);
  Field fld("abc", 10, 10, CC_ANY, 0);
  field_session::run(m, [&] {
    run_until_accepted(fld.f);
    cursors.push_back(fld.f.cursor);
    run_until_accepted(fld.f);
    cursors.push_back(fld.f.cursor);
  });
  EXPECT_EQ(cursors, (std::vector<int16_t>{1, 3}));
}

TEST(TextField, ClickOutsideEndsRun) {
  Session m;
  // Column 5 is the label, left of the input area that starts at column 20. The click ends the run
  // without moving the cursor, and FM_TEST afterwards still reports it.
  m.script().click(ROW, 5);
  Field fld("abc", 10, 10, CC_ANY, 0);
  std::vector<int16_t> results;
  field_session::run(m, [&] {
    results.push_back(text_field(FM_RUN, &fld.f));
    results.push_back(text_field(FM_TEST, &fld.f));
    // mouse_state is shared, so the press is cleared by hand once both calls have seen it.
    mouse_state.left_pressed = 0;
  });
  EXPECT_EQ(results[0], FIELD_MOUSE_OUTSIDE);
  EXPECT_EQ(results[1], FIELD_MOUSE_OUTSIDE);
  EXPECT_EQ(fld.f.last_key, 0);
  EXPECT_EQ(fld.f.cursor, 0);
}

// A paste arrives as many keys at once; the text never grows past its
// capacity and nothing is written behind the buffer.
TEST(TextField, PasteFloodStaysInsideCapacity) {
  // Both modes end at 20 characters in different ways: overwrite keeps replacing the last one,
  // insert keeps pushing it out.
  for (int16_t insert : {0, 1}) {
    Session m;
    std::string paste(200, 'x');
    for (size_t i = 0; i < paste.size(); i += 7) paste[i] = static_cast<char>('a' + i % 26);
    std::vector<uint16_t> codes = field_session::keys_of(paste);
    codes.insert(codes.begin() + 50, 0x1E01);  // a control character inside the paste
    codes.push_back(KEY_TAB);
    m.script().type_ahead(codes);
    Field fld("", 20, 8, CC_ANY, insert);
    field_session::run(m, [&] { run_until_accepted(fld.f); });
    EXPECT_EQ(std::strlen(fld.buffer), 20u) << "insert " << insert;
    // The capacity does not count the closing zero, so the zero is at index 20 and the cursor can
    // reach 19 at most.
    EXPECT_EQ(fld.buffer[20], 0);
    EXPECT_LT(fld.f.cursor, 20);
    EXPECT_TRUE(fld.guard_intact());
    EXPECT_EQ(std::string(fld.buffer).find('\x01'), std::string::npos);
  }
}

// Positions count from 1 and the cursor from 0, so position 3 sets index 2. A refused position
// leaves the cursor alone, as the stored 2 shows. In an empty text position 1 is its end and is
// allowed; 2 lies past it.
TEST(TextField, SetCursorPositions) {
  Session m;
  Field fld("abc", 3, 3, CC_ANY, 0);
  std::vector<int16_t> r;
  field_session::run(m, [&] {
    r.push_back(text_field(TF_SET_CURSOR, &fld.f, 0));  // 0 counts as 1
    r.push_back(text_field(TF_SET_CURSOR, &fld.f, 3));
    r.push_back(text_field(TF_SET_CURSOR, &fld.f, 4));  // index 3 = max_length: refused
    r.push_back(fld.f.cursor);
    Field empty("", 5, 5, CC_ANY, 0);
    r.push_back(text_field(TF_SET_CURSOR, &empty.f, 1));
    r.push_back(text_field(TF_SET_CURSOR, &empty.f, 2));  // past the end of the text
  });
  EXPECT_EQ(r, (std::vector<int16_t>{0, 0, TF_BAD_POSITION, 2, 0, TF_BAD_POSITION}));
}

// char_filter returns the character to store, upper-cased under CC_UPPER, or 0 for a refusal.
// Classes are bits that combine, but CC_ACCENTED does not let 0xA4 through by itself: it needs
// CC_LETTERS as well. The space is accepted as punctuation and refused in paths.
TEST(TextField, CharFilterClasses) {
  struct {
    uint16_t c, cls, want;
  } cases[] = {
      {'a', CC_LETTERS, 'a'},          {'a', CC_LETTERS | CC_UPPER, 'A'},
      {'5', CC_LETTERS, 0},            {'+', CC_DIGITS, 0},
      {'+', CC_DIGITS | CC_SIGN, '+'}, {'E', CC_DIGITS | CC_SIGN, 0},
      {'E', CC_DIGITS | CC_EXPONENT, 'E'}, {':', CC_FILENAME, 0},
      {':', CC_PATH, ':'},             {'\\', CC_PATH, '\\'},
      {'*', CC_PATH, 0},               {'*', CC_WILDPATH, '*'},
      {'?', CC_WILDPATH, '?'},         {' ', CC_PATH, 0},
      {' ', CC_PUNCT, ' '},            {'~', CC_PUNCT, '~'},
      {'@', CC_PUNCT, 0},              {0xA4, CC_LETTERS, 0},
      {0xA4, CC_LETTERS | CC_ACCENTED, 0xA4}, {0xA4, CC_ACCENTED, 0},
      {0x7F, CC_FILENAME, 0},          {'!', CC_FILENAME, '!'},
  };
  for (const auto& c : cases)
    EXPECT_EQ(char_filter(c.c, c.cls), c.want) << "char " << c.c << " class " << c.cls;
}

TEST(TextField, InitGivesLibraryDefaults) {
  Session m;
  TextField f{};
  // The record starts zeroed and without a buffer, so FM_INIT has to supply one.
  field_session::run(m, [&] { text_field(FM_INIT, &f); });
  EXPECT_EQ(f.width, 40);
  EXPECT_EQ(f.max_length, 40);
  EXPECT_EQ(f.char_class, CC_ANY);
  EXPECT_EQ(f.keys, TEXT_DEFAULT_KEYS);
  EXPECT_EQ(f.insert, 1);
  ASSERT_NE(f.buffer, nullptr);
  EXPECT_EQ(f.buffer[0], 0);
}

TEST(TextField, LongerTextIsCutAtTheWidth) {
  Session m;
  // The capacity is ten but the area has four cells, so e to h stay in the text and are not drawn.
  Field fld("abcdefgh", 10, 4, CC_ANY, 0);
  fld.f.mark_attr = 0x1F;
  // Both ends of the mark are inclusive: cells 1 and 2 get mark_attr, while 0 and 3 keep the
  // field's own attribute.
  fld.f.mark_start = 1;
  fld.f.mark_end = 2;
  const Shot s = field_session::run(m, [&] { text_field(FM_DRAW, &fld.f); });
  EXPECT_EQ(s.text(ROW, COLUMN, 5), "abcd ");
  EXPECT_EQ(s.attr(ROW, COLUMN), 0x70);
  EXPECT_EQ(s.attr(ROW, COLUMN + 1), 0x1F);
  EXPECT_EQ(s.attr(ROW, COLUMN + 2), 0x1F);
  EXPECT_EQ(s.attr(ROW, COLUMN + 3), 0x70);
  EXPECT_EQ(s.attr(ROW, COLUMN + 4), 0x07);  // the cell after the area is untouched
}

}  // namespace
