// The piano keyboard: picture, key geometry, markers and note entry.
#include "exercises/piano.h"

#include "base/colour_scheme.h"
#include "exercises/midi_answer.h"
#include "midi/mpu.h"
#include "platform/cp437.h"
#include "tui/screen.h"

namespace {

constexpr int16_t KEYBOARD_ATTR = 0x07;  // the picture ignores the colour scheme
constexpr int16_t WHITE_MARK = 0x70;     // black on grey, on a white key
constexpr int16_t BLACK_MARK = 0x07;     // grey on black, in a black key's gap

constexpr int16_t PROMPT_ROW = 20;
constexpr int16_t ENTRY_TOP = 20, ENTRY_BOTTOM = 21, ENTRY_LEFT = 3, ENTRY_RIGHT = 76;
constexpr int16_t KEYS_TOP = 5, KEYS_BOTTOM = 15;

// UPPER_LINE brings its own newline and is used seven times; LOWER_LINE has none, so newlines are
// put between its four copies and the picture ends right after row 15. They are macros so that the
// adjacent literals join into a single one.
#define UPPER_LINE "███▌  ▐██   ██▌  ▐██▐██▌  ▐██   ███▐██▌  ▐██   ██▌  ▐██▐██▌  ▐██   ███▐███\n"
#define LOWER_LINE "█████▐████▌████▌████▐████▐████▐████▐████▐████▌████▌████▐████▐████▐████▐███"

// Rows 5-11 hold the black keys' gaps, rows 12-15 the lower part of the white keys.
constexpr const char* KEYBOARD_PICTURE =
    CP437(UPPER_LINE UPPER_LINE UPPER_LINE UPPER_LINE UPPER_LINE UPPER_LINE UPPER_LINE
              LOWER_LINE "\n" LOWER_LINE "\n" LOWER_LINE "\n" LOWER_LINE);

#undef UPPER_LINE
#undef LOWER_LINE

// What the keyboard path makes of a key.
enum class Action { NONE, REPEAT, HELP, ESCAPE, LEFT, RIGHT, ENTER };

// Cursor keys and ENTER each arrive under two key codes, and both codes map to the same action.
// NONE makes ask_note simply poll again.
Action action_of(KeyCode key) {
  switch (key) {
    case KEY_SPACE: return Action::REPEAT;
    case KEY_F1: return Action::HELP;
    case KEY_ESC: return Action::ESCAPE;
    case KEY_LEFT:
    case KEY_GREY_LEFT: return Action::LEFT;
    case KEY_RIGHT:
    case KEY_GREY_RIGHT: return Action::RIGHT;
    case KEY_ENTER:
    case KEY_PAD_ENTER: return Action::ENTER;
    default: return Action::NONE;  // any other key is ignored
  }
}

bool inside(const KeyRect& r, int row, int column) {
  return row >= r.top && row <= r.bottom && column >= r.left && column <= r.right;
}

// The state of one ask_note.
int cursor_key = 0;
// The key ask_note was started from, normally the note before, whose sign must survive the cursor
// passing over it. 0 means there is no such key.
int entry_start_key = 0;
int last_chosen = 0;  // the key of the last RIGHT or WRONG

// Moves the cursor one key by delta, never erasing the start key's sign.
void move_cursor(int delta) {
  // With start key 5, RIGHT leaves the sign on 5 and marks 6; RIGHT again clears 6 and marks 7.
  // Two LEFTs clear 7, mark 6, clear 6 and stop on 5, which needs no drawing because its sign was
  // never removed.
  if (cursor_key != entry_start_key) unmark_key(cursor_key);
  cursor_key += delta;
  if (cursor_key != entry_start_key) mark_key(cursor_key);
}

// The key a played note chose, as if the arrows had gone there and ENTER
// was pressed: the start key keeps its sign unless it is the one chosen.
void choose_played(int key) {
  if (cursor_key != entry_start_key) unmark_key(cursor_key);
  cursor_key = key;
  unmark_key(key);
}

}  // namespace

// Each row gives the marker cell and its colour, then two rectangles. A white key has its strip
// between the black keys (rows 5-11) and its wider lower part (rows 12-15); a black key repeats
// one rectangle. So column 7 is key 2 at row 8 but key 1 at row 13. Key 25 has its full height in
// the first rectangle, and the second lies inside it. The rectangles must follow KEYBOARD_PICTURE,
// or clicks select a different key from the one seen.
const KeyGeometry key_geometry[HIGHEST_KEY + 1] = {
    {0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {13, 5, WHITE_MARK, {5, 11, 3, 5}, {12, 15, 3, 7}},        // 1 F3
    {10, 7, BLACK_MARK, {5, 11, 6, 9}, {5, 11, 6, 9}},         // 2 F#3
    {13, 10, WHITE_MARK, {5, 11, 10, 11}, {12, 15, 8, 13}},    // 3 G3
    {10, 13, BLACK_MARK, {5, 11, 12, 14}, {5, 11, 12, 14}},    // 4 G#3
    {13, 15, WHITE_MARK, {5, 11, 15, 16}, {12, 15, 14, 18}},   // 5 A3
    {10, 18, BLACK_MARK, {5, 11, 17, 20}, {5, 11, 17, 20}},    // 6 A#3
    {13, 20, WHITE_MARK, {5, 11, 21, 22}, {12, 15, 19, 22}},   // 7 B3
    {13, 25, WHITE_MARK, {5, 11, 23, 25}, {12, 15, 23, 27}},   // 8 C4
    {10, 27, BLACK_MARK, {5, 11, 26, 29}, {5, 11, 26, 29}},    // 9 C#4
    {13, 30, WHITE_MARK, {5, 11, 30, 31}, {12, 15, 29, 32}},   // 10 D4
    {10, 33, BLACK_MARK, {5, 11, 32, 34}, {5, 11, 32, 34}},    // 11 D#4
    {13, 35, WHITE_MARK, {5, 11, 35, 37}, {12, 15, 33, 37}},   // 12 E4
    {13, 40, WHITE_MARK, {5, 11, 38, 40}, {12, 15, 38, 42}},   // 13 F4
    {10, 42, BLACK_MARK, {5, 11, 41, 44}, {5, 11, 41, 44}},    // 14 F#4
    {13, 45, WHITE_MARK, {5, 11, 45, 46}, {12, 15, 43, 48}},   // 15 G4
    {10, 48, BLACK_MARK, {5, 11, 47, 49}, {5, 11, 47, 49}},    // 16 G#4
    {13, 50, WHITE_MARK, {5, 11, 50, 51}, {12, 15, 49, 53}},   // 17 A4
    {10, 53, BLACK_MARK, {5, 11, 52, 55}, {5, 11, 52, 55}},    // 18 A#4
    {13, 55, WHITE_MARK, {5, 11, 56, 57}, {12, 15, 54, 57}},   // 19 B4
    {13, 60, WHITE_MARK, {5, 11, 58, 60}, {12, 15, 58, 62}},   // 20 C5
    {10, 63, BLACK_MARK, {5, 11, 61, 64}, {5, 11, 61, 64}},    // 21 C#5
    {13, 65, WHITE_MARK, {5, 11, 65, 66}, {12, 15, 63, 67}},   // 22 D5
    {10, 68, BLACK_MARK, {5, 11, 67, 69}, {5, 11, 67, 69}},    // 23 D#5
    {13, 70, WHITE_MARK, {5, 11, 70, 72}, {12, 15, 68, 72}},   // 24 E5
    {13, 75, WHITE_MARK, {5, 15, 73, 76}, {5, 5, 73, 76}},     // 25 F5
};

// Callers depend on the order: random notes pass 7 plus the index of the note asked, so index 2
// gives prompt 9, "third note".
const char* const answer_prompts[ANSWER_PROMPT_COUNT] = {
    "Use arrow keys or mouse to select LOWER note",
    "Use arrow keys or mouse to select HIGHER note",
    "Use arrow keys or mouse to select SECOND note",
    "Use arrow keys or mouse to select chord's LOWEST note",
    "Use arrow keys or mouse to select chord's SECOND note",
    "Use arrow keys or mouse to select chord's THIRD note",
    "Use arrow keys or mouse to select chord's FOURTH note",
    "Use arrow keys or mouse to select first note",
    "Use arrow keys or mouse to select second note",
    "Use arrow keys or mouse to select third note",
    "Use arrow keys or mouse to select fourth note",
    "Use arrow keys or mouse to select fifth note",
    "Use arrow keys or mouse to select sixth note",
    "Use arrow keys or mouse to select seventh note",
    "Use arrow keys or mouse to select eigth note",
    "Use arrow keys or mouse to select ninth note",
};

// Not const, because ask_note writes the current colours into attr. The order must match
// SPOT_ANSWERS.
HotSpot entry_spots[3] = {
    {0x07, 0x70, 21, 14, 21, 29, 21, 14, "SPACE BAR Repeat", 0, 0, HOT_DEFAULT_KEYS, 0},
    {0x07, 0x70, 21, 36, 21, 43, 21, 36, "F1  Help", 0, 0, HOT_DEFAULT_KEYS, 0},
    {0x07, 0x70, 21, 51, 21, 63, 21, 51, "ESC MAIN MENU", 0, 0, HOT_DEFAULT_KEYS, 0},
};

namespace {
constexpr Answer SPOT_ANSWERS[3] = {Answer::REPEAT, Answer::HELP, Answer::ESCAPE};
}

void draw_keyboard() {
  frame_draw(KEYBOARD_ATTR, 1, 4, 2, 16, 77);
  screen_write_text(KEYBOARD_ATTR, 5, 3, KEYBOARD_PICTURE);
}

// The range check protects the table index and lets callers pass 0 for "no key".
void mark_key(int key) {
  if (key < LOWEST_KEY || key > HIGHEST_KEY) return;
  const KeyGeometry& g = key_geometry[key];
  screen_fill(g.marker_attr, g.marker_row, g.marker_column, 1, NOTE_SIGN);
}

void unmark_key(int key) {
  if (key < LOWEST_KEY || key > HIGHEST_KEY) return;
  const KeyGeometry& g = key_geometry[key];
  // The blank is written in the marker's own colours, so the cell looks like the key around it
  // again: grey on a white key, black in a black key's gap.
  screen_fill(g.marker_attr, g.marker_row, g.marker_column, 1, ' ');
}

// Tests where the button went down, not where the mouse is now. The search starts at key 1, so the
// zero rectangles of entry 0 never match, and the first key that contains the cell is returned.
int key_at_mouse() {
  if (mouse_state.left_pressed == 0) return 0;
  const int row = mouse_state.press_row;
  const int column = mouse_state.press_column;
  if (row < KEYS_TOP || row > KEYS_BOTTOM) return 0;
  for (int key = LOWEST_KEY; key <= HIGHEST_KEY; ++key) {
    const KeyGeometry& g = key_geometry[key];
    if (inside(g.rect1, row, column) || inside(g.rect2, row, column)) return key;
  }
  return 0;
}

// Polls keyboard, MIDI IN and mouse in that order until there is either a request or a chosen key.
// The start key is not marked here: its sign must already be on the screen. The cursor state is
// shared by all calls, so one call must finish before another begins.
Answer ask_note(int correct_key, int start_key, int prompt_index, bool keep_played) {
  // A click on a key leaves left_pressed set; without this reset the click that answered one note
  // would at once answer the next.
  mouse_state.left_pressed = 0;
  if (!keep_played) midi_in_flush();
  cursor_key = start_key;
  entry_start_key = start_key;

  const int16_t text_attr = colour_scheme.text_attr;
  screen_clear_area(text_attr, ENTRY_TOP, ENTRY_LEFT, ENTRY_BOTTOM, ENTRY_RIGHT);
  if (prompt_index < 0 || prompt_index >= ANSWER_PROMPT_COUNT) prompt_index = 0;
  const char* prompt = answer_prompts[prompt_index];
  // Adding 8 sets the intensity bit of a text attribute whose foreground is 0-7, so the prompt is
  // brighter than the line below it: 0x07 would become 0x0F.
  screen_write_text(static_cast<int16_t>(text_attr + 8), PROMPT_ROW, text_centre_column(prompt),
                    prompt);
  for (HotSpot& spot : entry_spots) {
    // Set on every call, since a click in an earlier call leaves its spot in the highlight colour.
    spot.attr = text_attr;
    hot_spot(FM_DRAW, &spot);
  }

  Answer request = Answer::NONE;  // repeat, help or escape
  int chosen = 0;                 // the key chosen with ENTER or a click
  while (request == Answer::NONE && chosen == 0) {
    if (key_available() != 0) {
      switch (action_of(read_key())) {
        case Action::REPEAT:
          unmark_key(cursor_key);
          request = Answer::REPEAT;
          break;
        case Action::HELP: request = Answer::HELP; break;
        case Action::ESCAPE: request = Answer::ESCAPE; break;
        case Action::RIGHT:
          // From 0, when there is no start key, the first RIGHT goes to key 1.
          if (cursor_key < HIGHEST_KEY) move_cursor(+1);
          break;
        case Action::LEFT:
          // Stops at key 1, and does nothing while the cursor is still at 0, so LEFT never leaves
          // the keyboard.
          if (cursor_key >= LOWEST_KEY + 1) move_cursor(-1);
          break;
        case Action::ENTER:
          unmark_key(cursor_key);
          // With no start key and no arrow pressed yet this is 0, so the loop goes on and ENTER
          // has no effect. ENTER on the start key itself does count, which is how a repeated note
          // is answered.
          chosen = cursor_key;
          break;
        case Action::NONE: break;
      }
      continue;
    }
    const int16_t note = midi_in_note();
    // A negative value means no note is waiting, and the mouse gets its turn.
    if (note >= 0) {
      const int key = midi_answer_key(note, correct_key);
      if (key != 0) choose_played(key);
      // 0 means the played note chose no key: the cursor stays where it was and the loop waits on.
      chosen = key;
      continue;
    }
    if (mouse_state.left_pressed == 0) continue;
    // The hot spots are tested before the keys, and a hit uses up the press.
    for (int i = 0; i < 3; ++i) {
      if (hot_spot(FM_TEST, &entry_spots[i]) == FIELD_HIT) {
        entry_spots[i].attr = colour_scheme.highlight_attr;
        hot_spot(FM_DRAW, &entry_spots[i]);
        mouse_state.left_pressed = 0;
        request = SPOT_ANSWERS[i];
        break;
      }
    }
    if (request != Answer::NONE) break;
    const int key = key_at_mouse();
    // A click ends the arrow entry, so the sign the cursor carried is taken off, while the start
    // key keeps its own. A press that hits no key leaves both the cursor and its sign alone.
    if (key != 0 && cursor_key != entry_start_key) unmark_key(cursor_key);
    chosen = key;  // left_pressed stays set after a click on a key
  }

  // A request returns before the prompt lines are cleared and before last_chosen is set, so
  // last_chosen still holds the key of an earlier answer.
  if (request != Answer::NONE) return request;
  screen_clear_area(text_attr, ENTRY_TOP, ENTRY_LEFT, ENTRY_BOTTOM, ENTRY_RIGHT);
  last_chosen = chosen;
  return chosen == correct_key ? Answer::RIGHT : Answer::WRONG;
}

int last_chosen_key() { return last_chosen; }
