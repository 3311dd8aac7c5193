// The exercise option screens: layout, keys and clicks, help, the chord
// check, and exactly which settings bits an accepted screen changes.
#include "exercises/options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "session.h"

namespace {

using pc::headless::Session;
using session::prepare;

// Drives the five option screens with a scripted user and checks what an opening returns, draws
// and stores. The tests queue keys, clicks and captures on an Opening first and then call run,
// which paints a background, opens the screen, and snapshots the cells and the settings record on
// both sides of the edit call. The expectations compare those snapshots or read the live settings,
// which still hold what the last run left. Field positions are counted from OK, where the focus
// starts, so the Screen table must agree with the real forms.
constexpr KeyCode KEY_0 = 0x0B30, KEY_2 = 0x0332, KEY_5 = 0x0635;

// The ok index also tells the screens apart: those with 9 and 18 begin with a tick box, those with
// 2, 3 and 5 with a choice. In the two chord screens the field two places before OK is the last
// chord type, and the one directly before it is the reference note.
struct Screen {
  const char* name;
  int16_t (*edit)();
  int fields;  // fields in the table
  int ok;      // index of "≡ F10 OK ≡"
};
const Screen MELODIC{"melodic", edit_melodic_options, 6, 3};
const Screen HARMONIC{"harmonic", edit_harmonic_options, 5, 2};
const Screen THREE_NOTE{"three notes", edit_three_note_options, 12, 9};
const Screen FOUR_NOTE{"four notes", edit_four_note_options, 21, 18};
const Screen RANDOM{"random notes", edit_random_options, 8, 5};

// One opening of a screen with a scripted user; the screen is read at the
// script's capture points.
struct Opening {
  Session m;
  std::vector<std::string> shots;  // screen texts captured
  // Raw cells hold the character and its attribute, so an equal pair means the colours came back
  // as well as the text.
  std::vector<uint8_t> before, after;
  Settings settings_before{}, settings_after{};
  // Neither 0 (cancelled) nor 1 (accepted), so a run that never reaches the edit call fails both
  // expectations.
  int16_t result = -1;

  void capture() {
    // The step keeps this object's address until the script reaches it, so an Opening must stay in
    // place from capture to the end of run.
    m.script().call([this] { shots.push_back(shot(m).all()); });
  }
  // TABs that move the focus from OK to field index.
  void focus(const Screen& s, int index) {
    // TAB wraps from the last field to the first. On the melodic screen, field 0 takes (6 - 3 + 0)
    // % 6 = 3 TABs, over CANCEL and HELP, and field 3 takes none. The count is right only while
    // the focus is still on OK.
    for (int i = 0; i < (s.fields - s.ok + index) % s.fields; ++i) m.script().key(KEY_TAB);
  }
  // Call it after the script is complete. The set callback runs after prepare and before the first
  // snapshots, so what it puts into the settings counts as the starting state and not as a change
  // made by the screen.
  void run(const Screen& s, const std::function<void()>& set = [] {}) {
    m.run([&] {
      prepare();
      // All 25 rows get known text in a known colour, so that a window which fails to put back
      // what it covered shows up as a difference in the cells.
      for (int16_t row = 0; row < 25; ++row) {
        screen_write_text(0x17, row, 0,
                          "..main screen......................................................................");
      }
      set();
      before = shot(m).cells;
      settings_before = settings;
      result = s.edit();
      after = shot(m).cells;
      settings_after = settings;
    });
  }
  // Bytes of the settings record that changed.
  std::vector<int> changed() const {
    // The indexes come out in ascending order, which lets tests compare with a literal list.
    // Several changed bits in one byte give a single entry, so a test about one bit needs a mask
    // check as well.
    std::vector<int> out;
    for (int i = 0; i < SETTINGS_SIZE; ++i) {
      if (settings_before.bytes[i] != settings_after.bytes[i]) out.push_back(i);
    }
    return out;
  }
};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(Options, EnterAtOnceAcceptsUnchangedAndRestoresTheScreen) {
  for (const Screen& s : {MELODIC, HARMONIC, THREE_NOTE, FOUR_NOTE, RANDOM}) {
    SCOPED_TRACE(s.name);
    Opening x;
    // With the focus on OK at opening, ENTER alone accepts. Result 1 with no changed byte means
    // the starting values survive being shown in the form and taken back.
    x.m.script().key(KEY_ENTER);
    x.run(s);
    EXPECT_EQ(x.result, 1);
    EXPECT_TRUE(x.changed().empty());
    EXPECT_EQ(x.after, x.before);
  }
}

TEST(Options, EscapeFromAnyFieldCancels) {
  for (const Screen& s : {MELODIC, HARMONIC, THREE_NOTE, FOUR_NOTE, RANDOM}) {
    for (int field = 0; field < s.fields; ++field) {
      SCOPED_TRACE(std::string(s.name) + " field " + std::to_string(field));
      Opening x;
      // Change the first field first (SPACE flips a box, Down moves a
      // choice), then go on to the field and press ESC there.
      x.focus(s, 0);
      // The first field needs a key that really alters it, or the cancel would have nothing to
      // discard: SPACE for the chord screens' boxes, Down for the choices of the others.
      x.m.script().key(s.ok >= 9 ? KEY_SPACE : KEY_DOWN);
      // The focus is on field 0 by now, so the number of TABs is the field index itself and focus
      // must not be used again.
      for (int i = 0; i < field; ++i) x.m.script().key(KEY_TAB);
      x.m.script().key(KEY_ESC);
      x.run(s);
      EXPECT_EQ(x.result, 0);
      EXPECT_TRUE(x.changed().empty());
      EXPECT_EQ(x.after, x.before);
    }
  }
}

TEST(Options, TheFocusDecidesWhatF10Does) {
  // F10 on CANCEL cancels; F10 on HELP shows its own page and stays.
  Opening x;
  // From OK, field 3, two TABs lead over CANCEL to HELP, field 5.
  x.m.script().key(KEY_TAB).key(KEY_TAB);
  x.m.script().key(KEY_F10);
  x.capture();
  x.m.script().key(KEY_ESC);  // closes the help page
  // Shift-TAB steps back from field 5 to CANCEL, field 4. The screen must still be open after the
  // help page for this key to count.
  x.m.script().key(KEY_SHIFT_TAB).key(KEY_F10);
  x.run(MELODIC);
  ASSERT_EQ(x.shots.size(), 1u);
  EXPECT_TRUE(contains(x.shots[0], "╡Help on Help╞"));
  EXPECT_EQ(x.result, 0);
  EXPECT_EQ(x.after, x.before);
}

TEST(Options, F10AndTheOkButtonAccept) {
  {
    Opening a;
    // Four TABs go from field 2 through 3, 4 and 0 to field 1, the reference box, so F10 is
    // pressed away from all three buttons.
    a.m.script().key(KEY_TAB).key(KEY_TAB).key(KEY_TAB).key(KEY_TAB).key(KEY_F10);  // F10 on a field
    a.run(HARMONIC);
    EXPECT_EQ(a.result, 1);
  }
  {
    Opening b;
    // The OK button's ten characters start at column 17 of row 20, so column 20 is inside it.
    b.m.script().click(20, 20);  // a click on OK
    b.run(HARMONIC);
    EXPECT_EQ(b.result, 1);
  }
  {
    Opening c;
    // CANCEL covers columns 33 to 46 of the same row.
    c.m.script().click(20, 40);  // a click on CANCEL
    c.run(HARMONIC);
    EXPECT_EQ(c.result, 0);
  }
}

// Field index -> the title of its help page, for every field of every screen.
struct HelpCase {
  const Screen* screen;
  int field;
  const char* title;
};
// For the chord screens the rows take the first and the last chord box, 0 and 7 or 0 and 16, then
// the reference box and some of the buttons. The boxes between those ends are expected to share
// the one chord page.
const HelpCase HELP_CASES[] = {
    {&MELODIC, 0, "╡Notes Range╞"},       {&MELODIC, 1, "╡Notes Duration╞"},   {&MELODIC, 2, "╡Reference Note╞"},
    {&MELODIC, 3, "╡F10 Accept╞"},        {&MELODIC, 4, "╡ESC Cancel╞"},       {&MELODIC, 5, "╡Help on Help╞"},
    {&HARMONIC, 0, "╡Notes Range╞"},      {&HARMONIC, 1, "╡Reference Note╞"},  {&HARMONIC, 2, "╡F10 Accept╞"},
    {&HARMONIC, 3, "╡ESC Cancel╞"},       {&HARMONIC, 4, "╡Help on Help╞"},    {&THREE_NOTE, 0, "╡Chords Help╞"},
    {&THREE_NOTE, 7, "╡Chords Help╞"},    {&THREE_NOTE, 8, "╡Reference Note╞"}, {&THREE_NOTE, 9, "╡F10 Accept╞"},
    {&THREE_NOTE, 11, "╡Help on Help╞"},  {&FOUR_NOTE, 0, "╡Chords Help╞"},    {&FOUR_NOTE, 16, "╡Chords Help╞"},
    {&FOUR_NOTE, 17, "╡Reference Note╞"}, {&FOUR_NOTE, 19, "╡ESC Cancel╞"},    {&RANDOM, 0, "╡Notes Range╞"},
    {&RANDOM, 1, "╡Scale Type╞"},         {&RANDOM, 2, "╡Notes Duration╞"},    {&RANDOM, 3, "╡Reference Note╞"},
    {&RANDOM, 4, "╡Random Notes Help╞"},  {&RANDOM, 5, "╡F10 Accept╞"},        {&RANDOM, 6, "╡ESC Cancel╞"},
    {&RANDOM, 7, "╡Help on Help╞"},
};

TEST(Options, F1ExplainsTheFieldWithTheFocus) {
  for (const HelpCase& h : HELP_CASES) {
    SCOPED_TRACE(std::string(h.screen->name) + " field " + std::to_string(h.field));
    Opening x;
    x.focus(*h.screen, h.field);
    x.m.script().key(KEY_F1);
    x.capture();
    // The first ESC closes the help page and the second cancels the screen, which is why the
    // result below is 0.
    x.m.script().key(KEY_ESC).key(KEY_ESC);
    x.run(*h.screen);
    ASSERT_EQ(x.shots.size(), 1u);
    EXPECT_TRUE(contains(x.shots[0], h.title)) << x.shots[0];
    EXPECT_EQ(x.result, 0);
  }
  // The two range pages differ: the interval screens use the first.
  for (const Screen* s : {&MELODIC, &RANDOM}) {
    Opening a;
    a.focus(*s, 0);
    a.m.script().key(KEY_F1);
    a.capture();
    a.m.script().key(KEY_ESC).key(KEY_ESC);
    a.run(*s);
    ASSERT_EQ(a.shots.size(), 1u);
    // Both pages bear the title "Notes Range", so only a sentence from the body can tell which of
    // the two was opened.
    EXPECT_TRUE(contains(a.shots[0], s == &MELODIC ? "Notes will be played using the selected range."
                                                   : "Notes will be played between the selected range."));
  }
}

TEST(Options, TheHelpButtonExplainsTheFocusedFieldWhenClicked) {
  {
    Opening y;
    y.focus(MELODIC, 1);  // the time field
    // Column 55 lies on the HELP button, columns 52 to 62. The page must belong to the time field,
    // so the click may not count as moving the focus to HELP before the page is chosen.
    y.m.script().click(20, 55);
    y.capture();
    y.m.script().key(KEY_ESC).key(KEY_ESC);
    y.run(MELODIC);
    ASSERT_EQ(y.shots.size(), 1u);
    EXPECT_TRUE(contains(y.shots[0], "╡Notes Duration╞"));
    EXPECT_EQ(y.result, 0);
  }
  // ENTER on the HELP button shows the button's own page.
  Opening z;
  // Here TAB has really put the focus on HELP, so the page is that of the button and not of a
  // field visited earlier.
  z.focus(MELODIC, 5);
  z.m.script().key(KEY_ENTER);
  z.capture();
  z.m.script().key(KEY_ESC).key(KEY_ESC);
  z.run(MELODIC);
  ASSERT_EQ(z.shots.size(), 1u);
  EXPECT_TRUE(contains(z.shots[0], "╡Help on Help╞"));
  EXPECT_EQ(z.result, 0);
}

TEST(Options, NoChordTypeTickedNoWayOut) {
  // A way to end the form, and whether the focus is then on CANCEL.
  struct Way {
    const char* name;
    std::function<void(Opening&)> press;
    // Needed because focus counts its TABs from OK: after a refused exit through CANCEL the focus
    // has to be brought back one field first.
    bool on_cancel;
  };
  const Way ways[] = {
      {"F10", [](Opening& x) { x.m.script().key(KEY_F10); }, false},
      {"ESC", [](Opening& x) { x.m.script().key(KEY_ESC); }, false},
      {"ENTER on OK", [](Opening& x) { x.m.script().key(KEY_ENTER); }, false},
      {"click on CANCEL", [](Opening& x) { x.m.script().click(19, 36); }, true},
      {"ENTER on CANCEL", [](Opening& x) { x.m.script().key(KEY_TAB).key(KEY_ENTER); }, true},
  };
  for (const Screen* s : {&THREE_NOTE, &FOUR_NOTE}) {
    for (const Way& w : ways) {
      SCOPED_TRACE(std::string(s->name) + ", " + w.name);
      Opening x;
      // The exit is tried before any box is ticked, so the capture that follows must find the
      // message on the screen, even for ESC and CANCEL.
      w.press(x);
      x.capture();
      x.m.script().key(KEY_SPACE);  // closes the message
      if (w.on_cancel) x.m.script().key(KEY_SHIFT_TAB);
      // Tick the last chord type and accept.
      x.focus(*s, s->ok - 2);
      // The field two before OK is 7 for three notes and 16 for four, reached by 10 and 19 TABs.
      // SPACE ticks it, and with one type set F10 is let through.
      x.m.script().key(KEY_SPACE).key(KEY_F10);
      // The settings are emptied here and not by keys, so the form opens with no chord type
      // ticked. The reference note is left alone, since it doesn't count as a type.
      x.run(*s, [&] {
        if (s == &THREE_NOTE) {
          for (SettingsField f : {SettingsField::major_root, SettingsField::major_first_inversion,
                                  SettingsField::major_second_inversion, SettingsField::minor_root,
                                  SettingsField::minor_first_inversion, SettingsField::minor_second_inversion,
                                  SettingsField::diminished_triad, SettingsField::augmented_triad}) {
            settings_set(f, 0);
          }
        } else {
          for (SettingsField f : {SettingsField::dominant_seventh, SettingsField::major_seventh,
                                  SettingsField::minor_seventh, SettingsField::half_diminished_seventh,
                                  SettingsField::diminished_seventh}) {
            settings_set(f, 0);
          }
        }
      });
      ASSERT_EQ(x.shots.size(), 1u);
      EXPECT_TRUE(contains(x.shots[0], "At least one type of chord")) << x.shots[0];
      EXPECT_TRUE(contains(x.shots[0], "must be tagged!"));
      // Acceptance after an attempted ESC or CANCEL shows that the refused exit did not linger and
      // end the form later as a cancel.
      EXPECT_EQ(x.result, 1);
      // Just the box ticked last may be set. The first type is looked at too, to show that the
      // refusal did not put back the earlier ticks.
      if (s == &THREE_NOTE) {
        EXPECT_EQ(settings_get(SettingsField::augmented_triad), 1);
        EXPECT_EQ(settings_get(SettingsField::major_root), 0);
      } else {
        EXPECT_EQ(settings_get(SettingsField::diminished_seventh), 1);
        EXPECT_EQ(settings_get(SettingsField::dominant_seventh), 0);
      }
    }
  }
}

// Flipping one box alone and accepting changes exactly its bit.
struct Bit {
  int field;
  // The byte is an index into the settings record, and the mask is the one bit in it that the box
  // owns.
  int byte, mask;
};

TEST(Options, EachBoxIsItsOwnSettingsBit) {
  // Fields 1 to 7 fill bits 0 to 6 of byte 5 in order. The first chord box and the reference box,
  // field 8, sit in byte 4 instead, so no single formula covers the table.
  const Bit three[] = {{0, 4, 0x80}, {1, 5, 0x01}, {2, 5, 0x02}, {3, 5, 0x04}, {4, 5, 0x08},
                       {5, 5, 0x10}, {6, 5, 0x20}, {7, 5, 0x40}, {8, 4, 0x40}};
  for (const Bit& b : three) {
    SCOPED_TRACE("three notes field " + std::to_string(b.field));
    Opening x;
    x.focus(THREE_NOTE, b.field);
    x.m.script().key(KEY_SPACE).key(KEY_F10);
    x.run(THREE_NOTE);
    EXPECT_EQ(x.result, 1);
    EXPECT_EQ(x.changed(), std::vector<int>{b.byte});
    // XOR gives the flipped bits whatever the starting value was. Equality with the mask also
    // rules out a second bit changing in the same byte, which the list of changed bytes can't
    // show.
    EXPECT_EQ(x.settings_before.bytes[b.byte] ^ x.settings_after.bytes[b.byte], b.mask);
  }
  for (int field = 0; field < 18; ++field) {
    SCOPED_TRACE("four notes field " + std::to_string(field));
    // Fields 0-15: word 6 bit = field; 16: word 8 bit 0; 17: word 4 bit 15.
    const int byte = field < 16 ? 6 + field / 8 : field == 16 ? 8 : 5;
    // Field 9 gives byte 6 + 9 / 8 = 7 and mask 1 << 1 = 0x02. Field 17 gives byte 5 and 0x80, the
    // one bit of that byte which the three-note boxes leave free.
    const int mask = field < 16 ? 1 << (field % 8) : field == 16 ? 0x01 : 0x80;
    Opening x;
    x.focus(FOUR_NOTE, field);
    x.m.script().key(KEY_SPACE).key(KEY_F10);
    x.run(FOUR_NOTE);
    EXPECT_EQ(x.result, 1);
    EXPECT_EQ(x.changed(), std::vector<int>{byte});
    EXPECT_EQ(x.settings_before.bytes[byte] ^ x.settings_after.bytes[byte], mask);
  }
}

TEST(Options, MelodicValuesGoIntoTheirFields) {
  Opening x;
  x.focus(MELODIC, 0);
  // Range: Down twice from "1 8ve." chooses "2 8ve."; TAB to the time field,
  // type 250 (the third digit moves on), SPACE clears the reference.
  x.m.script().key(KEY_DOWN).key(KEY_DOWN).key(KEY_TAB).key(KEY_2).key(KEY_5).key(KEY_0).key(KEY_SPACE);
  x.capture();
  x.m.script().key(KEY_F10);
  x.run(MELODIC);
  EXPECT_EQ(x.result, 1);
  // The stored value is the position in the list, counted from 0: ½, 1, 1½ and 2 octaves are 0 to
  // 3.
  EXPECT_EQ(settings_get(SettingsField::melodic_range), 3);
  // 100 is 0x0064 and 250 is 0x00FA, so the high byte stays 0 and byte 1 is missing from the
  // changed list below.
  EXPECT_EQ(settings_get(SettingsField::melodic_note_duration), 250);
  EXPECT_EQ(settings_get(SettingsField::melodic_reference), 0);
  // Bytes 0-1 (the duration) and byte 4 (range bits 0-1, reference bit 2).
  EXPECT_EQ(x.changed(), (std::vector<int>{0, 4}));
  // The upper five bits of byte 4 must come through untouched, as other screens keep values there:
  // 0x80 and 0x40 belong to the three-note form.
  EXPECT_EQ(x.settings_after.bytes[4] & ~0x07, x.settings_before.bytes[4] & ~0x07);
}

TEST(Options, AClearedTimeFieldStoresZero) {
  Opening x;
  x.focus(RANDOM, 2);
  // Three DELs empty the three-digit field. Accepting it empty counts as 0 and does not fall back
  // to the old 100.
  x.m.script().key(KEY_DEL).key(KEY_DEL).key(KEY_DEL).key(KEY_F10);
  x.run(RANDOM);
  EXPECT_EQ(x.result, 1);
  EXPECT_EQ(settings_get(SettingsField::random_note_duration), 0);
  EXPECT_EQ(x.changed(), std::vector<int>{2}) << "only the low byte of 100 changes";
}

TEST(Options, RandomNotesChoices) {
  Opening x;
  x.focus(RANDOM, 0);
  // Range: Up from "1 8ve." wraps to "2 8ve."; scale: Down chooses Chromatic;
  // the group: a click on "9".
  x.m.script().key(KEY_UP).key(KEY_TAB).key(KEY_DOWN).click(17, 58).key(KEY_F10);
  x.run(RANDOM);
  EXPECT_EQ(x.result, 1);
  // This list starts at one octave, so 1 means two octaves here, while the same number in the
  // melodic range means one.
  EXPECT_EQ(settings_get(SettingsField::random_range), 1);
  EXPECT_EQ(settings_get(SettingsField::random_chromatic), 1);
  // The group choices start at 4, and 9 is five places further on. The click at column 58 falls
  // between the brackets that begin at column 57.
  EXPECT_EQ(settings_get(SettingsField::random_group), 5) << "nine notes are stored as 5";
  // Range, scale and group share byte 8, so three changed values give one entry.
  EXPECT_EQ(x.changed(), std::vector<int>{8});
}

TEST(Options, ALongStoredDurationShowsThreeDigitsAndStaysUntilAccepted) {
  Opening x;
  x.capture();
  x.m.script().key(KEY_ESC);
  // The largest value 16 bits can hold has five digits, two more than the field shows.
  x.run(MELODIC, [] { settings_set(SettingsField::melodic_note_duration, 65535); });
  EXPECT_EQ(x.result, 0);
  // The shortened 655 must live in the form alone; if drawing it wrote it back, cancelling would
  // already have lost the stored value.
  EXPECT_EQ(settings_get(SettingsField::melodic_note_duration), 65535);
  EXPECT_TRUE(contains(x.shots[0], "Time Between Notes 655 (1/100 sec.)")) << x.shots[0];
}

// The window, its title and fields as drawn.
struct Layout {
  const Screen* screen;
  // Window corners are inclusive, and ok_column is where the OK text starts, one row above the
  // bottom edge.
  int top, left, bottom, right, ok_column;
  std::vector<std::pair<std::pair<int, int>, std::string>> texts;  // (row, column) -> text
};

TEST(Options, Layouts) {
  const Layout layouts[] = {
      {&MELODIC, 14, 10, 21, 68, 16,
       {{{14, 26}, "╡MELODIC INTERVALS OPTIONS╞"},
        {{16, 12}, "Range:"},
        {{16, 19}, "( ) ½ 8ve."},
        {{16, 31}, "(√) 1 8ve."},
        {{16, 43}, "( ) 1½ 8ve."},
        {{16, 56}, "( ) 2 8ve."},
        {{18, 12}, "Time Between Notes 100 (1/100 sec.)"},
        {{18, 49}, "(√) Reference Note"},
        {{20, 16}, "≡ F10 OK ≡"},
        {{20, 32}, "≡ ESC CANCEL ≡"},
        {{20, 52}, "≡ F1 HELP ≡"}}},
      {&HARMONIC, 14, 11, 21, 66, 17,
       {{{14, 26}, "╡HARMONIC INTERVALS OPTIONS╞"},
        {{16, 13}, "Range:"},
        {{16, 20}, "( ) ½ 8ve."},
        {{16, 31}, "(√) 1 8ve."},
        {{16, 42}, "( ) 1½ 8ve."},
        {{16, 54}, "( ) 2 8ve."},
        {{18, 13}, "(√) Reference Note"},
        {{20, 17}, "≡ F10 OK ≡"},
        {{20, 33}, "≡ ESC CANCEL ≡"},
        {{20, 53}, "≡ F1 HELP ≡"}}},
      {&THREE_NOTE, 7, 10, 20, 68, 16,
       {{{7, 26}, "╡THREE NOTES CHORDS OPTIONS╞"},
        {{9, 12}, "Major Chords in:"},
        {{10, 12}, "(√) Root Position"},
        {{10, 31}, "(√) 1st Inversion"},
        {{10, 50}, "(√) 2nd Inversion"},
        {{12, 12}, "Minor Chords in:"},
        {{13, 50}, "(√) 2nd Inversion"},
        {{15, 12}, "(√) Diminished Chords"},
        {{15, 43}, "(√) Augmented Chords"},
        {{17, 31}, "(√) Reference Note"},
        {{19, 16}, "≡ F10 OK ≡"}}},
      {&FOUR_NOTE, 3, 1, 20, 78, 16,
       {{{3, 26}, "╡FOUR NOTES CHORDS OPTIONS╞"},
        {{5, 3}, "Dominant Seventh Chords in:"},
        {{6, 3}, "(√) Root Position"},
        {{6, 60}, "(√) 3rd Inversion"},
        {{8, 3}, "Major Seventh Chords in:"},
        {{11, 3}, "Minor Seventh Chords in:"},
        {{14, 3}, "Half-diminished Seventh Chords in:"},
        {{15, 41}, "(√) 2nd Inversion"},
        {{17, 12}, "(√) Diminished Seventh Chords"},
        {{17, 49}, "(√) Reference Note"},
        {{19, 52}, "≡ F1 HELP ≡"}}},
      {&RANDOM, 9, 10, 20, 68, 16,
       {{{9, 29}, "╡RANDOM NOTES OPTIONS╞"},
        {{11, 12}, "Range:"},
        {{11, 19}, "(√) 1 8ve."},
        {{11, 33}, "( ) 2 8ve."},
        {{13, 12}, "Scale Type:"},
        {{13, 24}, "(√) Diatonic"},
        {{13, 38}, "( ) Chromatic"},
        {{15, 12}, "Time Between Notes 100 (1/100 sec.)"},
        {{15, 49}, "(√) Reference Note"},
        {{17, 12}, "GROUPS OF (√) 4"},
        {{17, 57}, "( ) 9"},
        {{19, 32}, "≡ ESC CANCEL ≡"}}},
  };
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.screen->name);
    Opening x;
    Shot shown;
    // The picture is taken before ESC, while the window is still open with the focus where it
    // starts.
    x.m.script().call(keep_shot(x.m, shown)).key(KEY_ESC);
    x.run(*l.screen);
    for (const auto& [at, text] : l.texts) {
      EXPECT_TRUE(shown.shows_at(at.first, at.second, text)) << at.first << "," << at.second << ": " << shown.row(at.first);
    }
    // Frame style 4, the shadow in dark grey, the focus on OK.
    EXPECT_EQ(shown.text(l.top, l.left, 1), "╒");
    EXPECT_EQ(shown.text(l.top, l.right, 1), "╕");
    EXPECT_EQ(shown.text(l.bottom, l.left, 1), "└");
    EXPECT_EQ(shown.text(l.bottom, l.right, 1), "┘");
    EXPECT_EQ(shown.attr(l.top, l.left), 0x03);
    // The shadow falls one column to the right, starting a row below the top. For the four-note
    // window that is column 79, the last on the screen.
    EXPECT_EQ(shown.attr(l.top + 1, l.right + 1), 0x08);
    EXPECT_EQ(shown.attr(l.bottom + 1, l.left + 2), 0x08);
    // The shadow's bottom row is shifted too: it has begun by left + 2, while the cell under the
    // left corner keeps the background's 0x17.
    EXPECT_EQ(shown.attr(l.bottom + 1, l.left), 0x17);
    EXPECT_EQ(shown.attr(l.bottom - 1, l.ok_column), 0x17) << "the OK button has the focus";
    EXPECT_EQ(x.after, x.before);
  }
}

}  // namespace
