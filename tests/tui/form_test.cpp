// The form engine on a demonstration form: navigation by every key and the
// mouse, handler answers, validation, field help, user fields, and a whole
// edit of a record run from a script.
#include "tui/form.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "field_session.h"
#include "platform/cp437.h"
#include "tui/check_box.h"
#include "tui/pick_list.h"
#include "tui/text_field.h"

using pc::headless::Session;

namespace {

constexpr int16_t TEXT_ATTR = 0x1F, FOCUS_ATTR = 0x70;
// The values double as indexes into DemoForm::table and HELP_PAGES, so all three must keep the
// same order. FIELD_COUNT comes out as 7, the number of real fields without the closing table
// entry.
enum : int16_t { NAME, AGE, MEMBER, SIZE, OK, CANCEL, HELP, FIELD_COUNT };

// Every handler call but the opening one, as (field, code, key).
struct Call {
  int16_t current, code;
  KeyCode key;
};
// Shared by the tests. DemoForm's constructor empties it, so a test that builds no DemoForm has to
// clear it itself.
std::vector<Call> calls;

int16_t recording_handler(FormState* s) {
  // The call is logged before the default handler answers, so current is the field that had the
  // focus when the key or click came in, not the one the form goes to next.
  if (s->code != FORM_OPENING) calls.push_back({s->current, s->code, s->key});
  return form_default_handler(s);
}

std::vector<int16_t> trail() {
  std::vector<int16_t> t;
  for (const Call& c : calls) t.push_back(c.current);
  return t;
}

HotSpot button(int16_t row, int16_t left, const char* text) {
  HotSpot h{};
  // The record gets its defaults first, so that the position and text set below are not lost to
  // them.
  hot_spot(FM_INIT, &h);
  h.top = h.bottom = h.text_row = row;
  h.left = h.text_column = left;
  // right is the last column inside the button, and text must have one byte per screen cell for
  // strlen to give its width. The OK button has 6 bytes from column 16, so it covers columns 16 to
  // 21.
  h.right = static_cast<int16_t>(left + std::strlen(text) - 1);
  h.text = text;
  return h;
}

// A member record edited in a window: name, age, member box, size choice and
// the three buttons OK, CANCEL and HELP.
struct DemoForm {
  // Both buffers have room for the longest entry and its closing 0: 30 characters for the name, 3
  // for the age.
  char name[31] = {};
  char age[4] = {};
  TextField name_field = form_text_field(5, 8, "Name:", 16, 20, 30, CC_LETTERS | CC_PUNCT, name);
  TextField age_field = form_text_field(7, 8, "Age:", 16, 3, 3, CC_DIGITS, age);
  CheckBox member{0, 9, 8, 0, "Member", nullptr, 0};
  // The entry with a null text closes the option list. The group's selected value is an index into
  // it, so 0 is Small and 2 is Large.
  ChoiceOption sizes[4] = {{11, 16, "Small"}, {11, 28, "Medium"}, {11, 41, "Large"}, {0, 0, nullptr}};
  ChoiceGroup size{0, 11, 8, "Size:", nullptr, 0, 0, 0};
  HotSpot ok = button(13, 16, CP437("≡ OK ≡"));
  HotSpot cancel = button(13, 30, CP437("≡ CANCEL ≡"));
  HotSpot help = button(13, 45, CP437("≡ HELP ≡"));
  // The table points at the other members of this same object, so a copied DemoForm would still
  // edit the records of the one it was copied from. The empty last entry ends the table; the loops
  // that swap handlers stop at its null record.
  FormField table[FIELD_COUNT + 1] = {
      {KIND_TEXT, &name_field, nullptr, recording_handler},
      {KIND_TEXT, &age_field, nullptr, recording_handler},
      {KIND_CHECK, &member, nullptr, recording_handler},
      {KIND_CHOICE, sizes, &size, recording_handler},
      {KIND_HOTSPOT, &ok, nullptr, recording_handler},
      {KIND_HOTSPOT, &cancel, nullptr, recording_handler},
      {KIND_HOTSPOT, &help, nullptr, recording_handler},
      {},
  };
  FormState state{};

  // n may have at most 30 characters and a at most 3, because strcpy copies them whole into the
  // buffers above.
  DemoForm(const char* n = "Ann", const char* a = "") {
    std::strcpy(name, n);
    std::strcpy(age, a);
    calls.clear();
  }
  // Must run inside a session with the text mode set, since it draws. The colours are given before
  // FORM_OPEN because that message already draws the fields with them.
  void open() {
    frame_draw(TEXT_ATTR, 4, 3, 5, 15, 70);
    form(FORM_INIT, table, &state);
    form(FORM_COLOURS, table, &state, TEXT_ATTR, FOCUS_ATTR);
    form(FORM_OPEN, table, &state);
  }
  void run(int16_t start) {
    // FORM_RUN begins at the field named in current, so a test can start anywhere without sending
    // keys to get there.
    state.current = start;
    form(FORM_RUN, table, &state);
  }
};

// Opens the form on m and runs it from field start.
void run_form(Session& m, DemoForm& f, int16_t start) {
  // The returned Shot is dropped here; tests that look at the screen afterwards take their own
  // with shot(m).
  field_session::run(m, [&] {
    f.open();
    f.run(start);
  });
}

// ---- navigation by keys

struct NavCase {
  const char* name;
  int16_t start;
  // Each list closes with a key that ends the form from the field reached by then: ESC, or ENTER
  // on a button.
  std::vector<KeyCode> keys;
  std::vector<int16_t> want_trail;  // the focused field at every handler call
  int16_t want_current;
  KeyCode want_key;
};

// Each key leads to one handler call, so a trail is as long as its key list. In
// TypingTheLastPositionMovesOn the digits 4, 2 and 7 are logged on AGE; the 7 fills the third and
// last position and moves the focus, so ESC is logged on MEMBER. In LeftOnBoxAndButtonMovesBack
// the first LEFT goes from OK to SIZE, and the next two stay there because a choice field uses the
// arrows itself.
const NavCase NAV_CASES[] = {
    {"TabWrapsFromLastToFirst", HELP, {KEY_TAB, KEY_ESC}, {HELP, NAME}, NAME, KEY_ESC},
    {"ShiftTabWrapsFromFirstToLast", NAME, {KEY_SHIFT_TAB, KEY_ESC}, {NAME, HELP}, HELP, KEY_ESC},
    {"TabVisitsEveryField",
     NAME,
     {KEY_TAB, KEY_TAB, KEY_TAB, KEY_TAB, KEY_TAB, KEY_TAB, KEY_ESC},
     {NAME, AGE, MEMBER, SIZE, OK, CANCEL, HELP},
     HELP,
     KEY_ESC},
    {"EnterMovesOnInFieldsEndsOnButton",
     NAME,
     {KEY_ENTER, KEY_PAD_ENTER, KEY_ENTER, KEY_ENTER, KEY_ENTER},
     {NAME, AGE, MEMBER, SIZE, OK},
     OK,
     KEY_ENTER},
    {"EnterOnCancelEndsThere", CANCEL, {KEY_PAD_ENTER}, {CANCEL}, CANCEL, KEY_PAD_ENTER},
    {"EscInText", AGE, {KEY_ESC}, {AGE}, AGE, KEY_ESC},
    {"EscInCheckBox", MEMBER, {KEY_ESC}, {MEMBER}, MEMBER, KEY_ESC},
    {"EscInChoice", SIZE, {KEY_ESC}, {SIZE}, SIZE, KEY_ESC},
    {"EscOnButton", OK, {KEY_ESC}, {OK}, OK, KEY_ESC},
    {"UpMovesBackOutOfBoxTextAndButton",
     MEMBER,
     {KEY_UP, KEY_UP, KEY_UP, KEY_GREY_UP, KEY_ESC},
     {MEMBER, AGE, NAME, HELP, CANCEL},
     CANCEL,
     KEY_ESC},
    {"LeftOnBoxAndButtonMovesBack",
     OK,
     {KEY_LEFT, KEY_LEFT, KEY_GREY_LEFT, KEY_ESC},
     {OK, SIZE, SIZE, SIZE},
     SIZE,
     KEY_ESC},
    {"DownAndRightMoveOn",
     MEMBER,
     {KEY_DOWN, KEY_TAB, KEY_RIGHT, KEY_GREY_DOWN, KEY_ESC},
     {MEMBER, SIZE, OK, CANCEL, HELP},
     HELP,
     KEY_ESC},
    {"LeftAtTextStartStays", NAME, {KEY_LEFT, KEY_ESC}, {NAME, NAME}, NAME, KEY_ESC},
    {"RightAtTextEndMovesOn", NAME, {KEY_END, KEY_RIGHT, KEY_ESC}, {NAME, NAME, AGE}, AGE, KEY_ESC},
    {"TypingTheLastPositionMovesOn", AGE, {'4', '2', '7', KEY_ESC}, {AGE, AGE, AGE, MEMBER}, MEMBER, KEY_ESC},
    {"ArrowsInChoiceStay",
     SIZE,
     {KEY_DOWN, KEY_RIGHT, KEY_UP, KEY_ESC},
     {SIZE, SIZE, SIZE, SIZE},
     SIZE,
     KEY_ESC},
    {"OtherKeysStay", MEMBER, {KEY_F1, KEY_F10, KEY_ESC}, {MEMBER, MEMBER, MEMBER}, MEMBER, KEY_ESC},
};

class FormKeys : public ::testing::TestWithParam<NavCase> {};

TEST_P(FormKeys, FocusTrailAndEnd) {
  const NavCase& c = GetParam();
  Session m;
  // The whole script is queued before the form starts; the form then reads it as if the user were
  // typing.
  for (KeyCode k : c.keys) m.script().key(k);
  DemoForm f;
  run_form(m, f, c.start);
  EXPECT_EQ(trail(), c.want_trail);
  EXPECT_EQ(f.state.current, c.want_current);
  EXPECT_EQ(f.state.key, c.want_key);
  // No push button is left drawn in its focus colour.
  for (int col : {16, 30, 45}) EXPECT_EQ(shot(m).attr(13, col), TEXT_ATTR) << col;
}

// The case name becomes part of the test name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, FormKeys, ::testing::ValuesIn(NAV_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Form, OpenResetsDrawsCountsAndFillsHandlers) {
  Session m;
  DemoForm f;
  // AGE loses its handler to show that opening fills in the default one, while NAME shows that a
  // handler already set is kept.
  f.table[AGE].handler = nullptr;
  // These three leftovers differ from 0 on purpose, so the zeros checked below can only come from
  // the reset done on opening.
  f.name_field.cursor = 2;
  f.name_field.modified = 1;
  f.ok.last_key = KEY_ESC;
  const Shot shown = field_session::run(m, [&] { f.open(); });
  EXPECT_EQ(f.state.count, FIELD_COUNT);
  EXPECT_EQ(f.state.current, 0);
  EXPECT_EQ(f.state.table, f.table);
  EXPECT_EQ(f.table[AGE].handler, &form_default_handler);
  EXPECT_EQ(f.table[NAME].handler, &recording_handler);
  EXPECT_EQ(f.name_field.cursor, 0);
  EXPECT_EQ(f.name_field.modified, 0);
  EXPECT_EQ(f.ok.last_key, 0);
  EXPECT_EQ(shown.text(5, 8, 5), "Name:");
  EXPECT_EQ(shown.text(5, 16, 4), "Ann ");
  EXPECT_EQ(shown.attr(5, 16), FOCUS_ATTR);
  EXPECT_EQ(shown.attr(5, 8), TEXT_ATTR);
  EXPECT_EQ(shown.text(9, 8, 10), "( ) Member");
  // The label takes columns 8 to 12, three blanks follow, and the first option starts at column
  // 16. It is marked because selected is 0.
  EXPECT_EQ(shown.text(11, 8, 14), "Size:   (√) Sm");
  EXPECT_EQ(shown.text(13, 16, 6), "≡ OK ≡");
  EXPECT_EQ(shown.attr(13, 16), TEXT_ATTR);
}

TEST(Form, ColoursGoToEveryKind) {
  Session m;
  const char* lines[] = {"a", nullptr};
  PickList list{};
  TextField t{};
  CheckBox b{};
  ChoiceOption o[2] = {{1, 1, "x"}, {0, 0, nullptr}};
  ChoiceGroup g{};
  HotSpot h{};
  KeyCode user_key = 0;
  FormField table[] = {{KIND_TEXT, &t, nullptr, nullptr},
                       {KIND_LIST, &list, nullptr, nullptr},
                       {KIND_HOTSPOT, &h, nullptr, nullptr},
                       {KIND_CHECK, &b, nullptr, nullptr},
                       {KIND_CHOICE, o, &g, nullptr},
                       {KIND_USER, &user_key, &user_key, nullptr},
                       {}};
  FormState s{};
  field_session::run(m, [&] {
    pick_list(FM_INIT, &list);
    list.items = lines;
    form(FORM_INIT, table, &s);
    // The two colours differ, so a mix-up of normal and focus colour in any record shows. A text
    // field is the odd one: its label takes the first colour and its entry area the second.
    form(FORM_COLOURS, table, &s, 0x31, 0x4E);
  });
  EXPECT_EQ(t.label_attr, 0x31);
  EXPECT_EQ(t.attr, 0x4E);
  EXPECT_EQ(list.attr, 0x31);
  EXPECT_EQ(list.bar_attr, 0x4E);
  EXPECT_EQ(list.scroll_attr, 0x4E);
  EXPECT_EQ(list.title_attr, 0x4E);
  EXPECT_EQ(h.attr, 0x31);
  EXPECT_EQ(h.focus_attr, 0x4E);
  EXPECT_EQ(b.attr, 0x31);
  EXPECT_EQ(g.attr, 0x31);
  // A user field's record has a layout the form does not know, so the colours must not be written
  // into it.
  EXPECT_EQ(user_key, 0);
}

// ---- the mouse

TEST(Form, ClickOnCheckBoxMovesFocusAndFlipsIt) {
  Session m;
  // Column 12 is the M of "( ) Member", which starts at column 8, so a click on the caption has to
  // work like one on the box itself.
  m.script().click(9, 12).key(KEY_ESC);
  DemoForm f;
  run_form(m, f, NAME);
  EXPECT_EQ(f.member.checked, 1);
  EXPECT_EQ(shot(m).ch(9, 9), 0xFB);
  EXPECT_EQ(f.state.current, MEMBER);
  EXPECT_EQ(trail().front(), NAME);
  // The focused field is the first to see the press and reports it as outside; only then does the
  // form look for the field that was hit.
  EXPECT_EQ(calls.front().code, FIELD_MOUSE_OUTSIDE);
  EXPECT_EQ(calls.back().current, MEMBER);
}

TEST(Form, ClickOnOptionOfAnotherFieldChoosesIt) {
  Session m;
  // Column 45 is the L of Large, whose "(" is at column 41. The mark must also leave Small, which
  // was selected when the form opened.
  m.script().click(11, 45).key(KEY_ESC);
  DemoForm f;
  run_form(m, f, AGE);
  EXPECT_EQ(f.size.selected, 2);
  EXPECT_EQ(f.state.current, SIZE);
  EXPECT_EQ(shot(m).text(11, 16, 3), "( )");
  EXPECT_EQ(shot(m).text(11, 41, 3), "(√)");
}

TEST(Form, ClickOnTextFieldPutsTheCursorThere) {
  Session m;
  // The entry area starts at column 16, so column 17 puts the cursor on the second character. The
  // x overwrites it and "Ann" becomes "Axn"; in insert mode it would be "Axnn".
  m.script().click(5, 17).key('x').key(KEY_ESC);
  DemoForm f;
  run_form(m, f, MEMBER);
  EXPECT_STREQ(f.name, "Axn");
  EXPECT_EQ(f.state.current, NAME);
}

TEST(Form, ClickOnButtonEndsTheForm) {
  // One start from each kind of field in the form, because each kind has to notice a press outside
  // itself and pass it on.
  for (int16_t start : {NAME, MEMBER, SIZE, CANCEL}) {
    Session m;
    m.script().click(13, 18);
    DemoForm f;
    run_form(m, f, start);
    EXPECT_EQ(f.state.current, OK) << start;
    // No key took part, so key is 0; a caller has to look at current to learn which button ended
    // the form.
    EXPECT_EQ(f.state.key, 0) << start;
    EXPECT_EQ(calls.back().code, FIELD_CLICKED) << start;
  }
}

TEST(Form, ClickOnFrameLabelOrEmptyCellChangesNothing) {
  for (int16_t start : {AGE, OK}) {
    Session m;
    std::vector<uint8_t> before, after;
    // The snapshot is taken by the script while the form is running, so it already includes the
    // focus colours of the start field.
    m.script().call([&] { before = shot(m).cells; });
    // In turn: the Name label, the frame, an empty cell, the gap between OK (up to column 21) and
    // CANCEL (from column 30), and the cell just right of the three-column age entry.
    m.script().click(5, 9).click(3, 20).click(8, 50).click(13, 25).click(7, 19);
    // The second snapshot has to come before ESC, because leaving the form takes the focus colour
    // off a button and the screens would then differ.
    m.script().call([&] { after = shot(m).cells; }).key(KEY_ESC);
    DemoForm f;
    run_form(m, f, start);
    EXPECT_EQ(after, before) << start;
    EXPECT_EQ(f.state.current, start);
    EXPECT_STREQ(f.name, "Ann");
    EXPECT_EQ(f.member.checked, 0);
    EXPECT_EQ(f.size.selected, 0);
  }
}

// An ESC that a handler refused must not end the form as cancelled when the
// user then clicks OK.
int16_t needs_member(FormState* s) {
  int16_t r = recording_handler(s);
  auto* box = static_cast<CheckBox*>(s->table[MEMBER].record);
  // Every NAV_DONE is turned down while the box is empty, whether it came from ESC or from a
  // button.
  return r == NAV_DONE && box->checked == 0 ? NAV_STAY : r;
}

TEST(Form, RefusedEscThenClickOnOkIsNoCancel) {
  Session m;
  m.script().key(KEY_ESC).click(9, 10).click(13, 18);
  DemoForm f;
  for (FormField* e = f.table; e->record != nullptr; ++e) e->handler = needs_member;
  run_form(m, f, OK);
  EXPECT_EQ(f.member.checked, 1);
  EXPECT_EQ(f.state.current, OK);
  // A leftover ESC in key would make a caller such as edit_member take the click on OK for a
  // cancel.
  EXPECT_NE(f.state.key, KEY_ESC);
  // The first OK is the refused ESC, the second the press that landed outside the button; then
  // come MEMBER and the click on OK.
  EXPECT_EQ(trail(), (std::vector<int16_t>{OK, OK, MEMBER, OK}));
}

TEST(Form, InsertModeIsSharedByTextFields) {
  Session m;
  uint16_t shape = 0;
  // The shape is read between TAB and ESC, while the age field has the focus; once the form ends,
  // the cursor is put back as it was before.
  m.script().key(KEY_INS).key(KEY_TAB).call([&] { shape = shot(m).cursor_shape; }).key(KEY_ESC);
  DemoForm f;
  run_form(m, f, NAME);
  EXPECT_EQ(f.age_field.insert, 1);
  EXPECT_EQ(shape, CURSOR_SHAPE_BLOCK_COLOUR);
}

TEST(Form, CursorIsPutBackAfterTheForm) {
  Session m;
  m.script().key(KEY_ESC);
  DemoForm f;
  // run_form is not used here, because the cursor must be set after the text mode and before the
  // form opens.
  const Shot s = field_session::run(m, [&] {
    cursor_move(20, 3);
    cursor_hide();
    f.open();
    f.run(NAME);
  });
  EXPECT_EQ(s.cursor_shape, CURSOR_SHAPE_HIDDEN);
  EXPECT_EQ(s.cursor_row, 20);
  EXPECT_EQ(s.cursor_column, 3);
}

// A paste arrives as many keys at once: each field takes what it can hold
// and the rest goes on to the next field.
TEST(Form, PasteFloodFillsFieldsInTurn) {
  Session m;
  // Of the 45 letters 30 fill the name, and the other 15 reach the age, which refuses them as it
  // takes digits only. Then 1, 2 and 3 fill the age and move the focus on, so the 4 lands on the
  // check box and changes nothing.
  std::vector<uint16_t> paste = field_session::keys_of(std::string(45, 'z') + "1234");
  paste.push_back(KEY_ESC);
  m.script().type_ahead(paste);
  DemoForm f("");
  run_form(m, f, NAME);
  EXPECT_EQ(std::string(f.name), std::string(30, 'z'));
  EXPECT_STREQ(f.age, "123");
  EXPECT_EQ(f.state.key, KEY_ESC);
}

// ---- handler answers

int16_t answer_on_f2 = 0, goto_on_f2 = 0;
int16_t f2_handler(FormState* s) {
  int16_t r = recording_handler(s);
  if (s->code == FIELD_KEY_OTHER && s->key == KEY_F2) {
    // current is overwritten whatever the answer is, after the call was logged with the real
    // field. The cases below show that the form follows it for NAV_GOTO and NAV_DONE_GOTO and
    // otherwise counts from the field that had the focus.
    s->current = goto_on_f2;
    return answer_on_f2;
  }
  return r;
}

TEST(Form, HandlerAnswers) {
  struct {
    const char* name;
    int16_t answer, go_to, start;
    bool ends;  // the answer itself ends the form
    int16_t want_current;
  } cases[] = {
      {"Stay", NAV_STAY, SIZE, MEMBER, false, MEMBER},
      {"Next", NAV_NEXT, SIZE, MEMBER, false, SIZE},
      {"NextWraps", NAV_NEXT, NAME, HELP, false, NAME},
      {"Prev", NAV_PREV, SIZE, MEMBER, false, AGE},
      {"PrevWraps", NAV_PREV, SIZE, NAME, false, HELP},
      {"Goto", NAV_GOTO, OK, MEMBER, false, OK},
      {"GotoFirst", NAV_GOTO, NAME, MEMBER, false, NAME},
      {"Done", NAV_DONE, SIZE, MEMBER, true, MEMBER},
      {"DoneGoto", NAV_DONE_GOTO, CANCEL, MEMBER, true, CANCEL},
      {"OtherValueMovesNothing", 77, SIZE, MEMBER, false, MEMBER},
  };
  for (const auto& c : cases) {
    Session m;
    m.script().key(KEY_F2);
    // An answer that ends the form must do so on F2 alone, so ESC is only queued for the others.
    if (!c.ends) m.script().key(KEY_ESC);
    DemoForm f;
    for (FormField* e = f.table; e->record != nullptr; ++e) e->handler = f2_handler;
    // A handler is a plain function that gets nothing but the FormState, so the case's values
    // reach it through these globals. They must be set before the form runs.
    answer_on_f2 = c.answer;
    goto_on_f2 = c.go_to;
    run_form(m, f, c.start);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(f.state.current, c.want_current);
    EXPECT_EQ(f.state.key, c.ends ? KEY_F2 : KEY_ESC);
    if (!c.ends) {
      // The last logged call is the ESC, which shows that the focus really arrived at the wanted
      // field and was not just noted in the state.
      EXPECT_EQ(calls.back().current, c.want_current);
    }
  }
}

// The age must be given: its handler refuses to let the focus leave an empty
// age, and OK asks every field to validate.
int16_t age_required(FormState* s) {
  int16_t r = recording_handler(s);
  auto* t = static_cast<TextField*>(s->table[AGE].record);
  // Only moves by NAV_NEXT and NAV_PREV are refused, so ESC still leaves the form from an empty
  // age.
  if (s->current == AGE && (r == NAV_NEXT || r == NAV_PREV) && t->buffer[0] == 0) return NAV_STAY;
  // Both ENTER and a click on OK turn into a validation. ESC on OK is left out, or an incomplete
  // form could not be given up from there.
  if (s->current == OK && r == NAV_DONE && s->key != KEY_ESC) return NAV_VALIDATE;
  return r;
}

TEST(Form, ValidationRefusalKeepsFocusOnTheRefusingField) {
  Session m;
  m.script().key(KEY_ENTER).key(KEY_TAB).text("42").key(KEY_TAB).click(13, 17);
  DemoForm f;
  for (FormField* e = f.table; e->record != nullptr; ++e) e->handler = age_required;
  std::vector<int16_t> after_refusal;
  run_form(m, f, OK);
  // ENTER on OK: validation stops at the empty age; TAB there is refused too;
  // with "42" typed TAB leaves; the click on OK validates and ends.
  std::vector<int16_t> t = trail();
  ASSERT_GE(t.size(), 3u);
  EXPECT_EQ(t[0], OK);
  EXPECT_EQ(t[1], NAME);  // the validation pass: NAME accepts
  EXPECT_EQ(t[2], AGE);   // ... AGE refuses
  EXPECT_EQ(t[3], AGE);   // the TAB the user pressed in the empty field
  EXPECT_STREQ(f.age, "42");
  EXPECT_EQ(f.state.current, OK);
  // The click brings no key of its own; the TAB is what the validation pass handed to the
  // handlers.
  EXPECT_EQ(f.state.key, KEY_TAB);
}

TEST(Form, ValidateMessageAlone) {
  Session m;
  DemoForm empty, given("Bo", "7");
  for (DemoForm* f : {&empty, &given})
    for (FormField* e = f->table; e->record != nullptr; ++e) e->handler = age_required;
  field_session::run(m, [&] {
    empty.open();
    // Each form has its focus moved to HELP after opening, so the checks can tell a refusal, which
    // leaves it on AGE, from a full pass, which brings it back to HELP.
    empty.state.current = HELP;
    form(FORM_VALIDATE, empty.table, &empty.state);
    given.open();
    given.state.current = HELP;
    form(FORM_VALIDATE, given.table, &given.state);
  });
  EXPECT_EQ(empty.state.current, AGE);
  EXPECT_EQ(given.state.current, HELP);
  // The pass shows itself to the handlers as an accepted TAB in each field, so a handler that
  // guards against leaving needs no extra case for validation.
  EXPECT_EQ(given.state.key, KEY_TAB);
  EXPECT_EQ(given.state.code, FIELD_KEY_ACCEPTED);
}

// ---- field help

std::vector<int16_t> pages_shown;
void record_page(int16_t page) { pages_shown.push_back(page); }
// Indexed by field, so AGE has page 21 and the HELP button itself page 26.
const int16_t HELP_PAGES[FIELD_COUNT] = {20, 21, 22, 23, 24, 25, 26};
// Binds the page table, the index of the HELP button and the display function, since a form
// handler takes only the state. It does not log, so calls stays empty in these cases.
int16_t help_handler(FormState* s) { return form_help_handler(s, HELP_PAGES, HELP, record_page); }

TEST(Form, FieldHelp) {
  struct {
    const char* name;
    int16_t start;
    std::vector<KeyCode> keys;
    bool click_help;
    std::vector<int16_t> want_pages;
    int16_t want_current;
    KeyCode want_key;
  } cases[] = {
      {"F1OnAField", AGE, {KEY_F1, KEY_ESC}, false, {21}, AGE, KEY_ESC},
      {"F1OnAButton", CANCEL, {KEY_F1, KEY_ESC}, false, {25}, CANCEL, KEY_ESC},
      {"ClickOnHelpExplainsTheFocusedField", MEMBER, {KEY_ESC}, true, {22}, MEMBER, KEY_ESC},
      {"EnterOnHelpShowsItsOwnPage", HELP, {KEY_ENTER, KEY_ESC}, false, {26}, HELP, KEY_ESC},
      {"F10OnHelpShowsItsOwnPage", HELP, {KEY_F10, KEY_ESC}, false, {26}, HELP, KEY_ESC},
      {"F10ElsewhereEnds", SIZE, {KEY_F10}, false, {}, SIZE, KEY_F10},
      {"EscOnHelpEnds", HELP, {KEY_ESC}, false, {}, HELP, KEY_ESC},
  };
  for (const auto& c : cases) {
    Session m;
    // The click is queued ahead of the keys, so it arrives while the start field still has the
    // focus. That is why MEMBER's page 22 is wanted and not the button's 26.
    if (c.click_help) m.script().click(13, 47);
    for (KeyCode k : c.keys) m.script().key(k);
    DemoForm f;
    for (FormField* e = f.table; e->record != nullptr; ++e) e->handler = help_handler;
    // DemoForm's constructor clears calls but not this list.
    pages_shown.clear();
    run_form(m, f, c.start);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pages_shown, c.want_pages);
    EXPECT_EQ(f.state.current, c.want_current);
    EXPECT_EQ(f.state.key, c.want_key);
    // The press that asked for help must be used up, or it would still be pending when the field
    // runs again.
    EXPECT_EQ(mouse_state.left_pressed, 0);
  }
}

// ---- user fields

struct UserRecord {
  KeyCode last_key = 0;  // the first word: the key that ended the last run
  std::vector<int16_t> messages;
};

int16_t user_procedure(int16_t message, void* record, void* record2) {
  auto* r = static_cast<UserRecord*>(record2);
  r->messages.push_back(message);
  EXPECT_EQ(record, record2);
  if (message == FM_RUN) {
    // Whatever key comes is reported as accepted, which leaves it to the handler to decide where
    // the focus goes.
    r->last_key = read_key();
    return FIELD_KEY_ACCEPTED;
  }
  // Answering outside to FM_TEST means that this field never claims a mouse press.
  return message == FM_TEST ? FIELD_MOUSE_OUTSIDE : 0;
}

TEST(Form, UserFieldRunsTheRegisteredProcedure) {
  Session m;
  m.script().key(KEY_TAB).key(KEY_ENTER);
  UserRecord user;
  HotSpot ok = button(13, 16, CP437("≡ OK ≡"));
  FormField table[] = {
      {KIND_USER, &user, &user, recording_handler}, {KIND_HOTSPOT, &ok, nullptr, nullptr}, {}};
  FormState s{};
  // No DemoForm is built here, so the log of the test before has to be cleared by hand.
  calls.clear();
  field_session::run(m, [&] {
    form_set_user_field(user_procedure);
    form(FORM_INIT, table, &s);
    form(FORM_OPEN, table, &s);
    form(FORM_RUN, table, &s);
    // form_set_user_field names no form, so its effect is not bound to this table. The next test
    // expects a user field with no procedure to be skipped.
    form_state_reset();
  });
  // Setting up and opening the form send the procedure just FM_RESET and FM_DRAW, in that order,
  // before the one FM_RUN.
  EXPECT_EQ(user.messages, (std::vector<int16_t>{FM_RESET, FM_DRAW, FM_RUN}));
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front().key, KEY_TAB);
  EXPECT_EQ(s.current, 1);
  EXPECT_EQ(s.key, KEY_ENTER);
}

TEST(Form, FieldsWithoutAnOperationArePassedOver) {
  Session m;
  m.script().key(KEY_TAB).key(KEY_ENTER);
  UserRecord user;
  // Lends its check box to the table below; building it also clears the log.
  DemoForm f;
  HotSpot ok = button(13, 16, CP437("≡ OK ≡"));
  FormField table[] = {{KIND_CHECK, &f.member, nullptr, recording_handler},
                       {KIND_USER, &user, &user, recording_handler},
                       {6, &user, nullptr, recording_handler},
                       {KIND_HOTSPOT, &ok, nullptr, recording_handler},
                       {}};
  FormState s{};
  field_session::run(m, [&] {
    form(FORM_INIT, table, &s);
    form(FORM_OPEN, table, &s);
    form(FORM_RUN, table, &s);
  });
  // One TAB goes from field 0 straight to field 3: neither the user field without a procedure nor
  // the unnamed kind 6 gets the focus or a handler call.
  EXPECT_EQ(trail(), (std::vector<int16_t>{0, 3}));
  EXPECT_EQ(s.current, 3);
  EXPECT_EQ(s.key, KEY_ENTER);
}

// ---- the whole edit, as a screen of the program would run it

struct Member {
  std::string name;
  int age = 0;
  bool member = false;
  int size = 0;
};

// Shows the record in a window, runs the form and copies the values back
// when OK ends it; true when accepted.
bool edit_member(Member& r) {
  // The form edits its own copies of the values, so leaving early needs no undo. The name must fit
  // in 30 characters and the age in 3.
  DemoForm f(r.name.c_str(), std::to_string(r.age).c_str());
  // The box and the choice are set before open(), which draws them.
  f.member.checked = r.member ? 1 : 0;
  f.size.selected = static_cast<int16_t>(r.size);
  f.open();
  f.run(NAME);
  // Both tests are needed: ESC can end the form on any field, while CANCEL used by ENTER or a
  // click leaves a key other than ESC. Any other end counts as accepted.
  if (f.state.key == KEY_ESC || f.state.current == CANCEL) return false;
  r.name = f.name;
  // An age left empty is read as 0.
  r.age = std::atoi(f.age);
  r.member = f.member.checked != 0;
  r.size = f.size.selected;
  return true;
}

TEST(Form, DemonstrationFormEditsTheRecord) {
  Session m;
  m.script().key(KEY_END).text(" Lee").key(KEY_TAB);                         // name
  // END puts the cursor behind "29", the two backspaces empty the field and "34" is typed. Two
  // digits leave the third position free, so the focus stays until the TAB; a third digit would
  // move it on and the TAB would then skip the member box.
  m.script().key(KEY_END).key(KEY_BACKSPACE).key(KEY_BACKSPACE).text("34");  // age
  m.script().key(KEY_TAB).key(KEY_SPACE).key(KEY_TAB);                       // member box
  // Two steps down take the choice from 0 to 2, and TAB is needed to leave because the arrows stay
  // inside a choice.
  m.script().key(KEY_DOWN).key(KEY_DOWN).key(KEY_TAB);                       // size
  m.script().key(KEY_ENTER);                                                 // OK
  Member r{"Ann", 29, false, 0};
  bool accepted = false;
  field_session::run(m, [&] { accepted = edit_member(r); });
  EXPECT_TRUE(accepted);
  EXPECT_EQ(r.name, "Ann Lee");
  EXPECT_EQ(r.age, 34);
  EXPECT_TRUE(r.member);
  EXPECT_EQ(r.size, 2);
}

TEST(Form, DemonstrationFormCancelledKeepsTheRecord) {
  for (bool by_click : {false, true}) {
    Session m;
    // Both text fields are changed before the cancel, so a copy back into the record would show in
    // its name and age.
    m.script().text("xyz").key(KEY_TAB).text("1");
    if (by_click)
      m.script().click(13, 33);
    else
      m.script().key(KEY_ESC);
    Member r{"Ann", 29, true, 1};
    // Starts as true, so that the false checked below must come from edit_member.
    bool accepted = true;
    field_session::run(m, [&] { accepted = edit_member(r); });
    EXPECT_FALSE(accepted);
    EXPECT_EQ(r.name, "Ann");
    EXPECT_EQ(r.age, 29);
  }
}

}  // namespace
