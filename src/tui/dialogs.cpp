// The message box and the yes/no dialog. Both follow the window protocol:
// push the cursor, save what the window covers, run, restore, pop.
#include "tui/dialogs.h"

#include <cstdio>
#include <cstring>

#include "platform/cp437.h"
#include "platform/load_state.h"
#include "tui/screen.h"
#include "tui/windows.h"

// These include the codes the file wrappers return themselves: 29 and 30 for short transfers, 255
// for a file larger than the buffer, -1 for a cancelled critical error. Code 0 ends the table and
// so can have no text.
const MessageEntry LIBRARY_MESSAGES[] = {
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Not enough handles"},
    {5, "Access denied"},
    {6, "Invalid handle"},
    {7, "Memory control blocks destroyed"},
    {8, "Insufficient memory"},
    {9, "Invalid memory block address"},
    {10, "Invalid environment"},
    {15, "Invalid drive"},
    {18, "No files found"},
    {27, "Sector not found"},
    {29, "Write Error"},
    {30, "Read Error"},
    {255, "File too Big"},
    {-1, "DOS Critical Error"},
    {0, nullptr},
};

namespace {

// ---- Settings
const MessageEntry* app_table = nullptr;
uint8_t message_attr = 0x70;
uint8_t message_shadow = 0;
uint8_t yes_no_shadow = 0;
constexpr const char* MESSAGE_PROMPT = "Press any key to continue...";
constexpr const char* UNLISTED_PREFIX = "Unknown Error # ";

constexpr int16_t YES_NO_TOP = 6;
constexpr int16_t YES_NO_LEFT = -1;  // centred
constexpr int16_t YES_NO_WIDTH = 23;
constexpr int16_t YES_COLUMN = 3, NO_COLUMN = 14;
const KeyCode BUTTON_KEYS[] = {KEY_ENTER, KEY_PAD_ENTER, KEY_ESC, 0};

// ---- Save buffers (window and shadow)
uint8_t message_buffer[save_buffer_size(8, 43)];
// There is one state and one buffer for each kind of dialog, so a message box must be closed
// before another message box opens; the second would overwrite the cells saved by the first.
uint8_t message_state = 0;
// The dialog covers 9 rows by 23 columns; the extra row and column are for the shadow. The size
// has to grow with YES_NO_WIDTH or the height.
uint8_t yes_no_buffer[save_buffer_size(10, 24)];
uint8_t yes_no_state = 0;

// Text cut into rows: a row ends at a '\n' (dropped) or when it holds width
// characters (a '\n' right after a full row is dropped with it).
constexpr int MAX_ROWS = 4;
constexpr int MAX_WIDTH = 40;
struct Rows {
  int count = 0;  // every row of the text, shown or not
  char row[MAX_ROWS][MAX_WIDTH + 1] = {};
};

// Width must not exceed MAX_WIDTH, the room in line. Rows are cut at characters, not words:
// "AB\nCD" at width 2 gives "AB" and "CD" with no empty row between them.
Rows cut_rows(const char* text, int width) {
  Rows rows;
  const char* p = text ? text : "";
  // The body runs at least once, so a null or empty text yields one empty row and count is never
  // 0.
  do {
    char line[MAX_WIDTH + 1] = {};
    int n = 0;
    while (*p && *p != '\n' && n < width) line[n++] = *p++;
    if (*p == '\n') ++p;
    // Rows beyond the fourth are counted but not stored, so readers must check MAX_ROWS as well as
    // count. The line was zero-filled, which ends each stored row.
    if (rows.count < MAX_ROWS) std::memcpy(rows.row[rows.count], line, sizeof line);
    ++rows.count;
  } while (*p);
  return rows;
}

// The first match wins. Null means a missing table or an unlisted code, and lets the caller try
// the next table.
const char* find_text(const MessageEntry* table, int16_t code) {
  if (!table) return nullptr;
  for (; table->code != 0; ++table)
    if (table->code == code) return table->text;
  return nullptr;
}

// A window opened by the window protocol: with a shadow the window and the
// cells its shadow covers are saved and the screen is kept; without, the
// window is saved and cleared. Either way it is framed in style.
struct Window {
  // The edges are inclusive and describe the frame; the shadow lies one row and one column beyond
  // them.
  int16_t attr, top, left, bottom, right;
  bool shadow;
  uint8_t* state;
  uint8_t* buffer;

  void open(int16_t style) const {
    if (shadow) {
      *state = SAVE_ONLY;
      // The save comes before anything is drawn, so that the cells under the shadow can be
      // restored too.
      screen_save_area(attr, top, left, bottom + 1, right + 1, state, buffer);
      // SAVE_ONLY leaves the old text on the screen, so the inside is cleared here; the border
      // cells are covered by the frame.
      screen_clear_area(attr, top + 1, left + 1, bottom - 1, right - 1);
      shadow_draw(0, top, left, bottom, right);
    } else {
      *state = SAVE_AND_CLEAR;
      screen_save_area(attr, top, left, bottom, right, state, buffer);
    }
    frame_draw(attr, style, top, left, bottom, right);
  }
  // Restoring uses the same call as saving, told apart by *state, so the rectangle must be the one
  // that open saved. Turning the shadow setting on while a window is open does no harm, since
  // shadow was copied into the Window.
  void close() const {
    if (shadow)
      screen_save_area(attr, top, left, bottom + 1, right + 1, state, buffer);
    else
      screen_save_area(attr, top, left, bottom, right, state, buffer);
  }
};

int16_t other(int16_t index) { return index == 0 ? 1 : 0; }

// The focused flag is changed before each redraw because the button is drawn from it. The caller's
// index follows through the reference.
void move_focus(HotSpot* buttons, int16_t& focus, int16_t to) {
  if (to == focus) return;
  buttons[focus].focused = 0;
  hot_spot(FM_DRAW, &buttons[focus]);
  buttons[to].focused = 1;
  hot_spot(FM_DRAW, &buttons[to]);
  focus = to;
}

// With only two buttons the direction makes no difference: each of these keys goes to the other
// one.
bool moves_focus(KeyCode key) {
  switch (key) {
    case KEY_LEFT:
    case KEY_RIGHT:
    case KEY_TAB:
    case KEY_SHIFT_TAB:
    case KEY_GREY_LEFT:
    case KEY_GREY_RIGHT:
      return true;
    default:
      return false;
  }
}

}  // namespace

void button_pair_init(HotSpot buttons[2], const char* const labels[2], const int16_t columns[2],
                      int16_t row, int16_t attr, int16_t focus_attr) {
  for (int i = 0; i < 2; ++i) {
    HotSpot& b = buttons[i];
    // Must come before the assignments below, which replace the defaults it sets.
    hot_spot(FM_INIT, &b);
    b.attr = attr;
    b.focus_attr = focus_attr;
    b.top = b.bottom = b.text_row = row;
    b.left = b.text_column = columns[i];
    // The right edge is inclusive: a label of 7 characters at column 32 ends at 38. The button
    // keeps the label pointer, so the text must outlive it.
    b.right = static_cast<int16_t>(columns[i] + static_cast<int16_t>(std::strlen(labels[i])) - 1);
    b.text = labels[i];
    b.keys = BUTTON_KEYS;
    hot_spot(FM_DRAW, &b);
  }
}

// Runs the focused button again and again until something answers; moving the focus only changes
// which button the next pass runs. Any nonzero focus means the second button.
int16_t button_pair_run(HotSpot buttons[2], int16_t focus, uint8_t scan0, uint8_t scan1) {
  focus = focus == 0 ? 0 : 1;
  for (;;) {
    HotSpot& current = buttons[focus];
    const int16_t result = hot_spot(FM_RUN, &current);
    const KeyCode key = current.last_key;
    switch (result) {
      case FIELD_KEY_ACCEPTED:
        if (key == KEY_ESC) {
          // The second button answers; the focus moves without a redraw.
          buttons[focus].focused = 0;
          focus = 1;
          buttons[focus].focused = 1;
          return focus;
        }
        if (key == KEY_ENTER || key == KEY_PAD_ENTER) return focus;
        break;
      case FIELD_KEY_OTHER: {
        // Only the high byte, the scan code, is compared, so a shortcut letter works in upper and
        // lower case alike.
        const uint8_t scan = static_cast<uint8_t>(key >> 8);
        if (moves_focus(key)) {
          move_focus(buttons, focus, other(focus));
        } else if (scan == scan0) {
          // A shortcut shows the focus on its button before answering, even if the other one had
          // it.
          move_focus(buttons, focus, 0);
          return focus;
        } else if (scan == scan1) {
          move_focus(buttons, focus, 1);
          return focus;
        }
        break;
      }
      case FIELD_MOUSE_OUTSIDE:
        // The press stays pending: the next run sees it on the new button.
        if (hot_spot(FM_TEST, &buttons[other(focus)]) == FIELD_HIT)
          move_focus(buttons, focus, other(focus));
        break;
      case FIELD_CLICKED:
        return focus;
      default:
        break;
    }
  }
}

int16_t show_message(int16_t code) {
  video_segment();
  const bool wide = video_state()->columns == 80;
  // At 80 columns the box is 7 rows by 42 columns; with the shadow's extra row and column that
  // fills the 8 by 43 cells of message_buffer exactly.
  const int16_t top = 6, bottom = 12;
  const int16_t left = wide ? 19 : 1, right = wide ? 60 : 38;

  cursor_push();
  cursor_hide();
  // Drops an earlier press, which would otherwise dismiss the box before it could be read.
  mouse_state.left_pressed = 0;

  const Window window{message_attr, top, left, bottom, right, message_shadow == 1, &message_state,
                      message_buffer};
  window.open(0);

  // The application's table comes first, so it can replace a library text by using the same code.
  const char* text = find_text(app_table, code);
  if (!text) text = find_text(LIBRARY_MESSAGES, code);
  // The prefix takes 16 characters, the longest number ("-32768") 6 and the terminator 1, 23 bytes
  // in all.
  char unlisted[32];
  if (!text) {
    std::snprintf(unlisted, sizeof unlisted, "%s%d", UNLISTED_PREFIX, code);
    text = unlisted;
  }

  const Rows rows = cut_rows(text, MAX_WIDTH);
  // One row goes on 8 with the prompt on 10. Two go on 7 and 9, three on 7 to 9 and four on 7 to
  // 10, each with the prompt on 11, just above the frame.
  const int first = rows.count == 1 ? 8 : 7;
  const int step = rows.count == 2 ? 2 : 1;
  for (int i = 0; i < rows.count && i < MAX_ROWS; ++i) {
    const int row = first + i * step;
    if (row > 10) break;
    screen_write_text(message_attr, static_cast<int16_t>(row), text_centre_column(rows.row[i]),
                      rows.row[i]);
  }
  screen_write_text(message_attr, rows.count == 1 ? 10 : 11, text_centre_column(MESSAGE_PROMPT),
                    MESSAGE_PROMPT);

  wait_key_or_click();  // flushes the keyboard first

  window.close();
  cursor_pop();
  // The click that closed the box must not reach whatever is run next.
  mouse_state.left_pressed = 0;
  return 0;
}

int16_t ask_yes_no(int16_t window_attr, int16_t focus_attr, int16_t default_yes, const char* text) {
  cursor_push();
  cursor_underline();
  video_segment();
  const int16_t top = YES_NO_TOP;
  // In 80 columns a window of 23 leaves 57 free, and 29 is half of that rounded up; 8 is half of
  // the 17 left in 40 columns, rounded down.
  const int16_t left =
      YES_NO_LEFT == -1 ? (video_state()->columns == 80 ? 29 : 8) : YES_NO_LEFT;
  const int16_t bottom = top + 8, right = left + YES_NO_WIDTH - 1;
  const Window window{window_attr, top, left, bottom, right, yes_no_shadow != 0, &yes_no_state,
                      yes_no_buffer};
  window.open(3);

  // One row on top + 3; two on top + 2 and top + 4; three on top + 2 to
  // top + 4; four on top + 1 to top + 4. Rows from top + 5 on are not shown.
  const Rows rows = cut_rows(text, YES_NO_WIDTH - 2);
  int first = top + 1, step = 1;
  if (rows.count == 1) first = top + 3;
  if (rows.count == 2) {
    first = top + 2;
    step = 2;
  }
  if (rows.count == 3) first = top + 2;
  for (int i = 0; i < rows.count && i < MAX_ROWS; ++i) {
    const int row = first + i * step;
    if (row >= top + 5) break;
    // Centred between the window's own edges: a row of 7 characters starts (23 - 7) / 2 = 8
    // columns from the left edge.
    const int16_t length = static_cast<int16_t>(std::strlen(rows.row[i]));
    screen_write_text(window_attr, static_cast<int16_t>(row),
                      static_cast<int16_t>(left + (YES_NO_WIDTH - length) / 2), rows.row[i]);
  }

  // YES takes the window's columns 3 to 9 and NO 14 to 19, counted from 0 at the left edge.
  static constexpr const char* LABELS[2] = {CP437("≡ YES ≡"), CP437("≡ NO ≡")};
  const int16_t columns[2] = {static_cast<int16_t>(left + YES_COLUMN),
                              static_cast<int16_t>(left + NO_COLUMN)};
  HotSpot buttons[2];
  button_pair_init(buttons, LABELS, columns, static_cast<int16_t>(top + 6), window_attr, focus_attr);

  // Keys typed ahead and earlier clicks are dropped once the dialog is visible, so a stray Enter
  // cannot answer a question nobody has seen.
  keyboard_flush();
  mouse_state.left_pressed = 0;
  // Only a default_yes of exactly 1 starts on YES; anything else starts on NO.
  const int16_t answer = button_pair_run(buttons, default_yes == 1 ? 0 : 1, SCAN_Y, SCAN_N);

  window.close();
  mouse_state.left_pressed = 0;
  cursor_pop();
  // The pair returns a button index with YES as 0, so it is turned round into 1 for YES.
  return answer == 0 ? 1 : 0;
}

// Only the pointer is kept, so the table must stay alive while messages are shown; null leaves
// just the library's texts.
void set_message_table(const MessageEntry* table) { app_table = table; }
void set_message_attr(int16_t attr) { message_attr = static_cast<uint8_t>(attr); }
void message_shadow_on() { message_shadow = 1; }
void yes_no_shadow_on() { yes_no_shadow = 1; }

// The save buffers are not touched and nothing is put back on the screen, so an open window must
// be closed first.
void dialogs_state_reset() {
  app_table = nullptr;
  message_attr = 0x70;
  message_shadow = 0;
  yes_no_shadow = 0;
  message_state = 0;
  yes_no_state = 0;
}
// A setting added to this module also needs a line in dialogs_state_reset, or a reset would leave
// it unchanged.
const pc::LoadStateReset load_state_reset(dialogs_state_reset);
