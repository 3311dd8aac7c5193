// Saving and restoring screen rectangles. Cells outside the displayed page
// are neither read nor written (their buffer slots are saved as zeros).
#include "tui/windows.h"

#include "tui/input.h"
#include "tui/screen.h"

void screen_save_area(int16_t attr, int16_t top, int16_t left, int16_t bottom, int16_t right,
                      uint8_t* state, uint8_t* buffer) {
  if (!state || !buffer) return;
  video_segment();
  const bool restore = *state == SAVED_CLEARED || *state == SAVED_ONLY;
  mouse_hide();
  uint8_t* b = buffer;
  for (int32_t row = top; row <= bottom; ++row) {
    for (int32_t column = left; column <= right; ++column, b += 2) {
      uint8_t* cell = screen_cell(static_cast<int16_t>(row), static_cast<int16_t>(column));
      if (restore) {
        if (cell) {
          cell[0] = b[0];
          cell[1] = b[1];
        }
      } else {
        b[0] = cell ? cell[0] : 0;
        b[1] = cell ? cell[1] : 0;
      }
    }
  }
  mouse_show();
  if (restore) {
    *state = *state == SAVED_CLEARED ? SAVE_AND_CLEAR : SAVE_ONLY;
    return;
  }
  if (*state != SAVE_ONLY) screen_clear_area(attr, top, left, bottom, right);
  ++*state;
}
