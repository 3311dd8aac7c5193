// The five exercise option screens: their field tables, handlers, and the
// copying of values between the settings record and the fields.
#include "exercises/options.h"

#include <cstdio>
#include <cstring>

#include "platform/cp437.h"
#include "base/app_messages.h"
#include "base/colour_scheme.h"
#include "base/help.h"
#include "base/help_pages.h"
#include "base/settings.h"
#include "platform/load_state.h"
#include "tui/check_box.h"
#include "tui/dialogs.h"
#include "tui/form.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/text_field.h"
#include "tui/windows.h"

namespace {

// Runs each option screen from one OptionScreen constant, which run_screen takes through the same
// steps: load copies the settings into the field records, the form edits those records, and apply
// writes them back only if the user did not cancel. build_records fills the records and tables
// during static initialisation and again on a state reset. While a form runs, its fields call back
// through small hooks into screen_hook, which finds help pages and can refuse to close. The
// melodic and random screens share one text buffer, so a screen's load must run before its form
// opens.
constexpr int16_t WINDOW_FRAME = 4;

const char* const OK_TEXT = CP437("≡ F10 OK ≡");
const char* const CANCEL_TEXT = CP437("≡ ESC CANCEL ≡");
const char* const HELP_TEXT = CP437("≡ F1 HELP ≡");
// The five spaces are the gap the typed digits sit in. With the label at column 12 they cover
// columns 30 to 34, and time_field puts its three characters at 31 to 33. A change to this text
// must keep the gap in step with time_field.
const char* const TIME_LABEL = "Time Between Notes     (1/100 sec.)";
const char* const REFERENCE_LABEL = "Reference Note";

// The time between notes as typed: up to three digits; shared by the
// melodic and random-notes screens.
char duration_text[4];

// A text written on the window besides the fields.
struct FixedLabel {
  int16_t row, column;
  const char* text;
};

// One option screen: window, title, fields and where its buttons are.
struct OptionScreen {
  // The corners of the frame itself, all inclusive. run_screen clears from one cell inside them,
  // and saves one row and one column beyond bottom and right.
  int16_t top, left, bottom, right;
  const char* title;
  const FixedLabel* labels;
  int label_count;
  // Ends with an empty entry, so the array is one longer than the fields and buttons together. The
  // entries point at the field records rather than holding them.
  FormField* table;
  // These must agree with the index given to buttons() for the same table, which places OK, CANCEL
  // and HELP in three successive entries from there.
  int16_t ok, cancel, help;  // indexes of the three buttons
  const int16_t* pages;      // help page of each field
  // Counts only chord types. The reference note box follows them in the table and is left out, so
  // ticking it alone does not satisfy screen_hook.
  int16_t chord_boxes;       // the first fields are chord-type boxes (0: none)
  // Must hold the frame's area plus one row and one column. For the melodic screen, rows 14 to 22
  // and columns 10 to 69 give save_buffer_size(9, 60); a window that is moved or resized needs its
  // size worked out again.
  uint8_t* save_buffer;
  void (*load)();
  void (*apply)();
};

// Sets only the label and its place. The selected option is left for the screen's load to fill in.
ChoiceGroup group(int16_t row, int16_t column, const char* label) {
  ChoiceGroup g;
  g.label_row = row;
  g.label_column = column;
  g.label = label;
  return g;
}

// Every field made here edits the same duration_text, so what it shows is whatever load_duration
// last wrote there.
TextField time_field(int16_t row) {
  return form_text_field(row, 12, TIME_LABEL, 31, 3, 3, CC_DIGITS, duration_text);
}

// The time field's text from a setting: all four bytes cleared, then at
// most three digits (a larger stored value shows its first three).
void load_duration(SettingsField field) {
  // Clearing first removes digits left by the other screen that uses this buffer, and keeps the
  // fourth byte zero as the terminator, since the copy below writes only three.
  std::memset(duration_text, 0, sizeof duration_text);
  char digits[8];
  std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(settings_get(field)));
  std::memcpy(duration_text, digits, 3);
}

// The leading digits of the time field as a number (0 for an empty text).
int duration_value() {
  // Stops at the first character that is not a digit, the terminator included. "50" gives 5, then
  // 5 * 10 + 0 = 50; three digits can give at most 999, so n cannot overflow.
  int n = 0;
  for (size_t i = 0; i < 3 && duration_text[i] >= '0' && duration_text[i] <= '9'; ++i) {
    n = n * 10 + (duration_text[i] - '0');
  }
  return n;
}

// ---- Melodic intervals

// The four interval ranges as options on row.
void interval_ranges(int16_t row, const int16_t (&columns)[4], ChoiceOption (&out)[5]) {
  // An option's position is the value stored in the range setting, and intervals.cpp uses that
  // value as an index into RANGE_WIDTHS. The third text has index 2 and so means 18 semitones; the
  // order here and there must stay the same.
  const char* texts[4] = {CP437("½ 8ve."), "1 8ve.", CP437("1½ 8ve."), "2 8ve."};
  for (int i = 0; i < 4; ++i) out[i] = ChoiceOption{row, columns[i], texts[i]};
  // The empty option marks the end of the list, which is why four choices need an array of five.
  out[4] = ChoiceOption{};
}

ChoiceOption melodic_range_options[5];
ChoiceGroup melodic_range_group;
TextField melodic_time;
CheckBox melodic_reference;
HotSpot melodic_buttons[3];
FormField melodic_table[7];
uint8_t melodic_save[save_buffer_size(9, 60)];
// One page for each table entry in table order, buttons included; the empty end entry has none. A
// field added to or moved in the table needs the same change here.
constexpr int16_t MELODIC_PAGES[6] = {HELP_NOTES_RANGE, HELP_NOTES_DURATION, HELP_REFERENCE_NOTE,
                                      HELP_F10_ACCEPT,  HELP_ESC_CANCEL,     HELP_ON_HELP};

void melodic_options_load() {
  melodic_range_group.selected = static_cast<int16_t>(settings_get(SettingsField::melodic_range));
  load_duration(SettingsField::melodic_note_duration);
  melodic_reference.checked = static_cast<int16_t>(settings_get(SettingsField::melodic_reference));
}

void melodic_options_apply() {
  settings_set(SettingsField::melodic_range, melodic_range_group.selected);
  // A time field left empty is stored as 0, because duration_value finds no digits in it.
  settings_set(SettingsField::melodic_note_duration, duration_value());
  settings_set(SettingsField::melodic_reference, melodic_reference.checked);
}

// ---- Harmonic intervals

ChoiceOption harmonic_range_options[5];
ChoiceGroup harmonic_range_group;
CheckBox harmonic_reference;
HotSpot harmonic_buttons[3];
FormField harmonic_table[6];
uint8_t harmonic_save[save_buffer_size(9, 57)];
constexpr int16_t HARMONIC_PAGES[5] = {HELP_NOTES_RANGE, HELP_REFERENCE_NOTE, HELP_F10_ACCEPT,
                                       HELP_ESC_CANCEL, HELP_ON_HELP};

void harmonic_options_load() {
  harmonic_range_group.selected = static_cast<int16_t>(settings_get(SettingsField::harmonic_range));
  harmonic_reference.checked = static_cast<int16_t>(settings_get(SettingsField::harmonic_reference));
}

void harmonic_options_apply() {
  settings_set(SettingsField::harmonic_range, harmonic_range_group.selected);
  settings_set(SettingsField::harmonic_reference, harmonic_reference.checked);
}

// ---- Three-note chords

constexpr SettingsField TRIAD_TAGS[8] = {
    SettingsField::major_root,    SettingsField::major_first_inversion, SettingsField::major_second_inversion,
    SettingsField::minor_root,    SettingsField::minor_first_inversion, SettingsField::minor_second_inversion,
    SettingsField::diminished_triad, SettingsField::augmented_triad};
// Box i belongs to TRIAD_TAGS[i], so build_records must place and label the boxes in that order.
// Box 4, for example, is drawn in the minor row as "1st Inversion" and is stored in
// minor_first_inversion.
CheckBox triad_boxes[9];  // the eight chord types, then the reference note
HotSpot three_note_buttons[3];
FormField three_note_table[13];
uint8_t three_note_save[save_buffer_size(15, 60)];
constexpr int16_t THREE_NOTE_PAGES[12] = {HELP_CHORDS, HELP_CHORDS, HELP_CHORDS, HELP_CHORDS,
                                          HELP_CHORDS, HELP_CHORDS, HELP_CHORDS, HELP_CHORDS,
                                          HELP_REFERENCE_NOTE, HELP_F10_ACCEPT, HELP_ESC_CANCEL,
                                          HELP_ON_HELP};
constexpr FixedLabel THREE_NOTE_LABELS[2] = {{9, 12, "Major Chords in:"}, {12, 12, "Minor Chords in:"}};

void three_note_options_load() {
  for (int i = 0; i < 8; ++i) triad_boxes[i].checked = static_cast<int16_t>(settings_get(TRIAD_TAGS[i]));
  triad_boxes[8].checked = static_cast<int16_t>(settings_get(SettingsField::three_note_reference));
}

void three_note_options_apply() {
  for (int i = 0; i < 8; ++i) settings_set(TRIAD_TAGS[i], triad_boxes[i].checked);
  settings_set(SettingsField::three_note_reference, triad_boxes[8].checked);
}

// ---- Four-note chords

constexpr SettingsField SEVENTH_FAMILIES[4] = {SettingsField::dominant_seventh, SettingsField::major_seventh,
                                               SettingsField::minor_seventh,
                                               SettingsField::half_diminished_seventh};
// Box f * 4 + b is inversion b of SEVENTH_FAMILIES[f]. The third inversion of the minor seventh
// has f = 2 and b = 3, so it is box 11.
CheckBox seventh_boxes[18];  // 4 x 4 inversions, the diminished seventh, the reference note
HotSpot four_note_buttons[3];
FormField four_note_table[22];
uint8_t four_note_save[save_buffer_size(19, 79)];
constexpr int16_t FOUR_NOTE_PAGES[21] = {
    HELP_CHORDS, HELP_CHORDS, HELP_CHORDS, HELP_CHORDS, HELP_CHORDS,         HELP_CHORDS,     HELP_CHORDS,
    HELP_CHORDS, HELP_CHORDS, HELP_CHORDS, HELP_CHORDS, HELP_CHORDS,         HELP_CHORDS,     HELP_CHORDS,
    HELP_CHORDS, HELP_CHORDS, HELP_CHORDS, HELP_REFERENCE_NOTE, HELP_F10_ACCEPT, HELP_ESC_CANCEL, HELP_ON_HELP};
constexpr FixedLabel FOUR_NOTE_LABELS[4] = {{5, 3, "Dominant Seventh Chords in:"},
                                            {8, 3, "Major Seventh Chords in:"},
                                            {11, 3, "Minor Seventh Chords in:"},
                                            {14, 3, "Half-diminished Seventh Chords in:"}};

void four_note_options_load() {
  for (int f = 0; f < 4; ++f) {
    // Each family keeps its four inversions in one setting, bit b for inversion b, with bit 0 the
    // root position. A value of 5 ticks the root position and the second inversion. The diminished
    // seventh has a single box and is stored whole.
    const int flags = settings_get(SEVENTH_FAMILIES[f]);
    for (int b = 0; b < 4; ++b) seventh_boxes[f * 4 + b].checked = static_cast<int16_t>((flags >> b) & 1);
  }
  seventh_boxes[16].checked = static_cast<int16_t>(settings_get(SettingsField::diminished_seventh));
  seventh_boxes[17].checked = static_cast<int16_t>(settings_get(SettingsField::four_note_reference));
}

void four_note_options_apply() {
  for (int f = 0; f < 4; ++f) {
    int flags = 0;
    // The reverse of the load: boxes 0 and 2 of a family give 1 | 4 = 5. The mask keeps one box
    // from touching another's bit.
    for (int b = 0; b < 4; ++b) flags |= (seventh_boxes[f * 4 + b].checked & 1) << b;
    settings_set(SEVENTH_FAMILIES[f], flags);
  }
  settings_set(SettingsField::diminished_seventh, seventh_boxes[16].checked);
  settings_set(SettingsField::four_note_reference, seventh_boxes[17].checked);
}

// ---- Random notes

ChoiceOption random_range_options[3];
ChoiceGroup random_range_group;
ChoiceOption scale_options[3];
ChoiceGroup scale_group;
TextField random_time;
CheckBox random_reference;
ChoiceOption group_options[7];
ChoiceGroup group_size_group;
HotSpot random_buttons[3];
FormField random_table[9];
uint8_t random_save[save_buffer_size(13, 60)];
constexpr int16_t RANDOM_PAGES[8] = {HELP_RANDOM_RANGE, HELP_SCALE_TYPE, HELP_NOTES_DURATION,
                                     HELP_REFERENCE_NOTE, HELP_RANDOM_GROUP, HELP_F10_ACCEPT,
                                     HELP_ESC_CANCEL, HELP_ON_HELP};

void random_options_load() {
  random_range_group.selected = static_cast<int16_t>(settings_get(SettingsField::random_range));
  scale_group.selected = static_cast<int16_t>(settings_get(SettingsField::random_chromatic));
  load_duration(SettingsField::random_note_duration);
  random_reference.checked = static_cast<int16_t>(settings_get(SettingsField::random_reference));
  int size = settings_get(SettingsField::random_group);
  // There are six sizes, so 5 is the last valid index. A larger stored value selects "9", and
  // accepting the screen then stores 5. The setting holds the index, not the size: 0 stands for
  // groups of 4.
  group_size_group.selected = static_cast<int16_t>(size > 5 ? 5 : size);
}

void random_options_apply() {
  settings_set(SettingsField::random_range, random_range_group.selected);
  settings_set(SettingsField::random_chromatic, scale_group.selected);
  settings_set(SettingsField::random_note_duration, duration_value());
  settings_set(SettingsField::random_reference, random_reference.checked);
  settings_set(SettingsField::random_group, group_size_group.selected);
}

// ---- Building the records

FormField field(int16_t kind, void* record, FieldHandler handler, void* record2 = nullptr) {
  return FormField{kind, record, record2, handler};
}

// Declared ahead because the definitions form a circle: build_records stores these hooks in the
// tables, the OptionScreen constants point at the tables, and the hooks refer to those constants.
int16_t melodic_options_hook(FormState* state);
int16_t harmonic_options_hook(FormState* state);
int16_t three_note_options_hook(FormState* state);
int16_t four_note_options_hook(FormState* state);
int16_t random_options_hook(FormState* state);

// The three buttons on row, and their table entries from index first on.
void buttons(HotSpot (&b)[3], int16_t row, const int16_t (&columns)[3], FormField* table, int first,
             FieldHandler hook) {
  b[0] = form_button(row, columns[0], OK_TEXT);
  b[1] = form_button(row, columns[1], CANCEL_TEXT);
  b[2] = form_button(row, columns[2], HELP_TEXT);
  for (int i = 0; i < 3; ++i) table[first + i] = field(KIND_HOTSPOT, &b[i], hook);
  // The empty entry closes the table, so a table needs first + 4 entries: the melodic one passes 3
  // and has 7. Buttons must therefore be the last fields added.
  table[first + 3] = FormField{};
}

void build_records() {
  std::memset(duration_text, 0, sizeof duration_text);

  // Melodic intervals.
  interval_ranges(16, {19, 31, 43, 56}, melodic_range_options);
  melodic_range_group = group(16, 12, "Range:");
  melodic_time = time_field(18);
  melodic_reference = form_check_box(18, 49, REFERENCE_LABEL);
  melodic_table[0] = field(KIND_CHOICE, melodic_range_options, melodic_options_hook, &melodic_range_group);
  melodic_table[1] = field(KIND_TEXT, &melodic_time, melodic_options_hook);
  melodic_table[2] = field(KIND_CHECK, &melodic_reference, melodic_options_hook);
  buttons(melodic_buttons, 20, {16, 32, 52}, melodic_table, 3, melodic_options_hook);

  // Harmonic intervals.
  interval_ranges(16, {20, 31, 42, 54}, harmonic_range_options);
  harmonic_range_group = group(16, 13, "Range:");
  harmonic_reference = form_check_box(18, 13, REFERENCE_LABEL);
  harmonic_table[0] = field(KIND_CHOICE, harmonic_range_options, harmonic_options_hook, &harmonic_range_group);
  harmonic_table[1] = field(KIND_CHECK, &harmonic_reference, harmonic_options_hook);
  buttons(harmonic_buttons, 20, {17, 33, 53}, harmonic_table, 2, harmonic_options_hook);

  // Three-note chords.
  const char* const inversions[4] = {"Root Position", "1st Inversion", "2nd Inversion", "3rd Inversion"};
  for (int i = 0; i < 6; ++i) {
    // The first three boxes go on row 10 and the next three on row 13, each row just below its
    // fixed label. Box 4 gets column 12 + 1 * 19 = 31.
    triad_boxes[i] = form_check_box(static_cast<int16_t>(i < 3 ? 10 : 13), static_cast<int16_t>(12 + (i % 3) * 19),
                         inversions[i % 3]);
  }
  triad_boxes[6] = form_check_box(15, 12, "Diminished Chords");
  triad_boxes[7] = form_check_box(15, 43, "Augmented Chords");
  triad_boxes[8] = form_check_box(17, 31, REFERENCE_LABEL);
  for (int i = 0; i < 9; ++i) three_note_table[i] = field(KIND_CHECK, &triad_boxes[i], three_note_options_hook);
  buttons(three_note_buttons, 19, {16, 32, 52}, three_note_table, 9, three_note_options_hook);

  // Four-note chords.
  for (int i = 0; i < 16; ++i) {
    // Four boxes to a row, with three rows from one family to the next to leave room for its
    // label. Box 11 lands on row 6 + 2 * 3 = 12, column 3 + 3 * 19 = 60.
    seventh_boxes[i] = form_check_box(static_cast<int16_t>(6 + (i / 4) * 3), static_cast<int16_t>(3 + (i % 4) * 19),
                           inversions[i % 4]);
  }
  seventh_boxes[16] = form_check_box(17, 12, "Diminished Seventh Chords");
  seventh_boxes[17] = form_check_box(17, 49, REFERENCE_LABEL);
  for (int i = 0; i < 18; ++i) four_note_table[i] = field(KIND_CHECK, &seventh_boxes[i], four_note_options_hook);
  buttons(four_note_buttons, 19, {16, 32, 52}, four_note_table, 18, four_note_options_hook);

  // Random notes.
  random_range_options[0] = ChoiceOption{11, 19, "1 8ve."};
  random_range_options[1] = ChoiceOption{11, 33, "2 8ve."};
  random_range_options[2] = ChoiceOption{};
  random_range_group = group(11, 12, "Range:");
  scale_options[0] = ChoiceOption{13, 24, "Diatonic"};
  scale_options[1] = ChoiceOption{13, 38, "Chromatic"};
  scale_options[2] = ChoiceOption{};
  scale_group = group(13, 12, "Scale Type:");
  random_time = time_field(15);
  random_reference = form_check_box(15, 49, REFERENCE_LABEL);
  static const char* const sizes[6] = {"4", "5", "6", "7", "8", "9"};
  for (int i = 0; i < 6; ++i) group_options[i] = ChoiceOption{17, static_cast<int16_t>(22 + i * 7), sizes[i]};
  group_options[6] = ChoiceOption{};
  group_size_group = group(17, 12, "GROUPS OF");
  random_table[0] = field(KIND_CHOICE, random_range_options, random_options_hook, &random_range_group);
  random_table[1] = field(KIND_CHOICE, scale_options, random_options_hook, &scale_group);
  random_table[2] = field(KIND_TEXT, &random_time, random_options_hook);
  random_table[3] = field(KIND_CHECK, &random_reference, random_options_hook);
  random_table[4] = field(KIND_CHOICE, group_options, random_options_hook, &group_size_group);
  buttons(random_buttons, 19, {16, 32, 52}, random_table, 5, random_options_hook);
}

// Fills the records during static initialisation. Objects in one source file are initialised in
// the order of their definitions, so this one must stay below the records and texts that
// build_records uses; a record with its own constructor placed later would be wiped after being
// filled.
struct RecordsAtLoad {
  RecordsAtLoad() { build_records(); }
} records_at_load;

const OptionScreen MELODIC = {14, 10, 21, 68, CP437("╡MELODIC INTERVALS OPTIONS╞"), nullptr, 0,
                              melodic_table, 3, 4, 5, MELODIC_PAGES, 0, melodic_save,
                              melodic_options_load, melodic_options_apply};
const OptionScreen HARMONIC = {14, 11, 21, 66, CP437("╡HARMONIC INTERVALS OPTIONS╞"), nullptr, 0,
                               harmonic_table, 2, 3, 4, HARMONIC_PAGES, 0, harmonic_save,
                               harmonic_options_load, harmonic_options_apply};
const OptionScreen THREE_NOTE = {7, 10, 20, 68, CP437("╡THREE NOTES CHORDS OPTIONS╞"), THREE_NOTE_LABELS, 2,
                                 three_note_table, 9, 10, 11, THREE_NOTE_PAGES, 8, three_note_save,
                                 three_note_options_load, three_note_options_apply};
const OptionScreen FOUR_NOTE = {3, 1, 20, 78, CP437("╡FOUR NOTES CHORDS OPTIONS╞"), FOUR_NOTE_LABELS, 4,
                                four_note_table, 18, 19, 20, FOUR_NOTE_PAGES, 17, four_note_save,
                                four_note_options_load, four_note_options_apply};
const OptionScreen RANDOM = {9, 10, 20, 68, CP437("╡RANDOM NOTES OPTIONS╞"), nullptr, 0,
                             random_table, 5, 6, 7, RANDOM_PAGES, 0, random_save,
                             random_options_load, random_options_apply};

// The handler every field of a screen shares: help on F1 and the HELP
// button, F10 to accept, and on the chord screens no way out while no
// chord type is ticked.
int16_t screen_hook(const OptionScreen& screen, FormState* state) {
  // The help handler goes first because it turns the key or button into an answer; only an answer
  // that would close the form is examined further.
  int16_t answer = form_help_handler(state, screen.pages, screen.help, show_help);
  if (answer == NAV_DONE && screen.chord_boxes > 0) {
    bool any = false;
    for (int i = 0; i < screen.chord_boxes; ++i) {
      // The cast holds only because the first chord_boxes entries of a chord screen's table are
      // all check boxes. Putting another kind of field before them would read the wrong type.
      any = any || static_cast<CheckBox*>(screen.table[i].record)->checked != 0;
    }
    if (!any) {
      show_message(MSG_NO_CHORD);
      // Replacing the answer keeps the form open with the user's ticks as they are, so apply is
      // not reached with no chord type chosen.
      answer = NAV_STAY;
    }
  }
  return answer;
}

int16_t melodic_options_hook(FormState* state) { return screen_hook(MELODIC, state); }
int16_t harmonic_options_hook(FormState* state) { return screen_hook(HARMONIC, state); }
int16_t three_note_options_hook(FormState* state) { return screen_hook(THREE_NOTE, state); }
int16_t four_note_options_hook(FormState* state) { return screen_hook(FOUR_NOTE, state); }
int16_t random_options_hook(FormState* state) { return screen_hook(RANDOM, state); }

int16_t run_screen(const OptionScreen& s) {
  // A button press noted before the screen opened must not count as a click on one of its fields.
  mouse_state.left_pressed = 0;
  const int16_t attr = colour_scheme.text_attr;
  uint8_t save_state = SAVE_ONLY;
  // Must come before any drawing, while the area still holds what the window is about to cover.
  screen_save_area(attr, s.top, s.left, static_cast<int16_t>(s.bottom + 1), static_cast<int16_t>(s.right + 1),
                   &save_state, s.save_buffer);
  // Overwrites whatever the last visit left in the records. This is what discards cancelled edits,
  // since cancelling does not undo them in the records themselves.
  s.load();

  screen_clear_area(attr, static_cast<int16_t>(s.top + 1), static_cast<int16_t>(s.left + 1),
                    static_cast<int16_t>(s.bottom - 1), static_cast<int16_t>(s.right - 1));
  frame_draw(attr, WINDOW_FRAME, s.top, s.left, s.bottom, s.right);
  shadow_draw(0, s.top, s.left, s.bottom, s.right);
  // The title shares row s.top with the frame's upper edge, so it has to be written after the
  // frame or it would be drawn over.
  screen_write_text(attr, s.top, text_centre_column(s.title), s.title);
  for (int i = 0; i < s.label_count; ++i) screen_write_text(attr, s.labels[i].row, s.labels[i].column, s.labels[i].text);

  FormState state;
  form(FORM_INIT, s.table, &state);
  form(FORM_COLOURS, s.table, &state, colour_scheme.text_attr, colour_scheme.screen_attr);
  form(FORM_OPEN, s.table, &state);
  // Set after FORM_OPEN and before FORM_RUN, so the form starts on the OK button instead of the
  // first field.
  state.current = s.ok;
  form(FORM_RUN, s.table, &state);
  // After the run, state holds the last key and the field the form ended on. ESC from any field
  // and leaving on the CANCEL button both count as cancelling; any other way out accepts.
  const bool cancelled = state.key == KEY_ESC || state.current == s.cancel;
  if (!cancelled) s.apply();

  // The partner of the first call: the area, save_state and buffer must be the same in both. The
  // result is 1 when the settings were written and 0 when the user cancelled.
  screen_save_area(attr, s.top, s.left, static_cast<int16_t>(s.bottom + 1), static_cast<int16_t>(s.right + 1),
                   &save_state, s.save_buffer);
  return cancelled ? 0 : 1;
}

}  // namespace

int16_t edit_melodic_options() { return run_screen(MELODIC); }
int16_t edit_harmonic_options() { return run_screen(HARMONIC); }
int16_t edit_three_note_options() { return run_screen(THREE_NOTE); }
int16_t edit_four_note_options() { return run_screen(FOUR_NOTE); }
int16_t edit_random_options() { return run_screen(RANDOM); }

namespace {

// Puts the screens' field records back to their load-time values.
void options_state_reset() { build_records(); }
const pc::LoadStateReset load_state_reset(options_state_reset);

}  // namespace
