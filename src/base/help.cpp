// The help window: a framed, shadowed window with a title, the page's lines
// in a pick list, and the prompt to leave it.
#include "base/help.h"

#include "base/colour_scheme.h"
#include "base/help_pages.h"
#include "tui/input.h"
#include "tui/pick_list.h"
#include "tui/screen.h"
#include "tui/windows.h"

namespace {

// Shows one page as a modal window: the area beneath is saved, the frame and prompt are drawn, and
// a pick list runs until ESC or a click outside it. The cursor push and pop and the two area calls
// form pairs, so every way out after the save must pass the restoring code at the end.
constexpr int16_t WINDOW_FRAME = 4;
constexpr const char PROMPT[] = "Press ESC to EXIT";
constexpr KeyCode CLOSE_KEYS[] = {KEY_ESC, 0};

// Room for the largest window with its shadow.
uint8_t save_buffer[save_buffer_size(25, 80)];

}  // namespace

void show_help(int16_t page_number) {
  if (page_number < 0 || page_number >= HELP_PAGE_COUNT) return;
  const HelpPage& page = help_pages[page_number];

  mouse_state.left_pressed = 0;
  cursor_push();
  cursor_hide();
  const int16_t attr = page.colour_kind == 0 ? colour_scheme.text_attr : colour_scheme.screen_attr;

  uint8_t state = SAVE_ONLY;
  screen_save_area(attr, page.top, page.left, page.bottom + 1, page.right + 1, &state, save_buffer);
  frame_draw(attr, WINDOW_FRAME, page.top, page.left, page.bottom, page.right);
  shadow_draw(0, page.top, page.left, page.bottom, page.right);
  screen_clear_area(attr, page.bottom - 1, page.left + 1, page.bottom - 1, page.right - 1);
  screen_write_text(attr, page.bottom - 1, page.left + 2, PROMPT);
  // The column is worked out from the title alone, not from the window's sides, so a page's
  // rectangle has to sit in the middle of the screen.
  screen_write_text(attr, page.top, text_centre_column(page.title), page.title);

  PickList list;
  pick_list(FM_INIT, &list);
  list.top = page.top + 1;
  list.left = page.left + 1;
  list.bottom = page.bottom - 2;
  list.right = page.right - 1;
  list.items = page.lines;
  list.attr = attr;
  // With the bar in the same colours as the text, no line stands out as selected.
  list.bar_attr = attr;
  list.keys = CLOSE_KEYS;
  pick_list(FM_DRAW, &list);
  for (;;) {
    const int16_t result = pick_list(FM_RUN, &list);
    if (result == FIELD_KEY_ACCEPTED || result == FIELD_MOUSE_OUTSIDE) break;
  }

  // The same rectangle, state and buffer as in the first call, this time to put the saved area
  // back.
  screen_save_area(attr, page.top, page.left, page.bottom + 1, page.right + 1, &state, save_buffer);
  mouse_state.left_pressed = 0;
  cursor_pop();
}
