// Saving and restoring screen rectangles, byte for byte.
#include "tui/windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/headless/headless.h"
#include "support/shot.h"
#include "platform/pc.h"
#include "tui/screen.h"

namespace {

using pc::headless::Session;

// Every cell different: characters and attributes cycle through all values.
void fill_pattern() {
  for (int row = 0; row < 25; ++row)
    for (int column = 0; column < 80; ++column) {
      // 0xDF is 223, so the characters run from 0x20 to 0xFE and never hit the terminating zero.
      // 223 and 256 have no common factor, so a pair of character and attribute repeats after
      // 57088 cells, far beyond the 2000 on the screen.
      const int i = row * 80 + column;
      const char text[2] = {static_cast<char>(0x20 + i % 0xDF), 0};
      screen_write_text(static_cast<int16_t>(i % 256), static_cast<int16_t>(row),
                        static_cast<int16_t>(column), text);
    }
}

TEST(SaveArea, StateTable) {
  struct Case {
    uint8_t state;
    bool clears;
    uint8_t after_save;
    uint8_t after_restore;
  };
  const Case cases[] = {
      {SAVE_AND_CLEAR, true, SAVED_CLEARED, SAVE_AND_CLEAR},
      {SAVE_ONLY, false, SAVED_ONLY, SAVE_ONLY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.state));
    Session m;
    set_text_mode();
    fill_pattern();
    const auto original = shot(m).cells;
    // Both corners belong to the area: rows 3 to 7 are 5 and columns 10 to 20 are 11.
    uint8_t buffer[save_buffer_size(5, 11)];
    uint8_t state = c.state;
    // The state decides what the call does and is advanced by it: this one saves, and the
    // identical call further down restores.
    screen_save_area(0x4E, 3, 10, 7, 20, &state, buffer);
    EXPECT_EQ(state, c.after_save);
    if (c.clears) {
      for (int row = 3; row <= 7; ++row)
        for (int column = 10; column <= 20; ++column) {
          EXPECT_EQ(shot(m).ch(row, column), ' ');
          EXPECT_EQ(shot(m).attr(row, column), 0x4E);
        }
      // The cells just above and just right of the area show that the clearing stops at its edges.
      EXPECT_EQ(shot(m).ch(2, 10), original[(2 * 80 + 10) * 2]);
      EXPECT_EQ(shot(m).ch(3, 21), original[(3 * 80 + 21) * 2]);
    } else {
      EXPECT_EQ(shot(m).cells, original);
    }
    // The buffer holds the cells row by row in their video-memory form.
    EXPECT_EQ(buffer[0], original[(3 * 80 + 10) * 2]);
    EXPECT_EQ(buffer[1], original[(3 * 80 + 10) * 2 + 1]);
    // A row takes 11 cells of two bytes, so the second row starts at byte 22, without gaps for the
    // rest of the screen line.
    EXPECT_EQ(buffer[11 * 2], original[(4 * 80 + 10) * 2]);
    EXPECT_EQ(buffer[sizeof buffer - 1], original[(7 * 80 + 20) * 2 + 1]);

    screen_clear_area(0x70, 0, 0, 24, 79);  // anything drawn over the area
    screen_save_area(0x4E, 3, 10, 7, 20, &state, buffer);
    EXPECT_EQ(state, c.after_restore);
    for (int row = 3; row <= 7; ++row)
      for (int column = 10; column <= 20; ++column) {
        // Two bytes a cell, character first: row 3, column 10 is at (240 + 10) * 2 = 500.
        const size_t at = static_cast<size_t>(row * 80 + column) * 2;
        EXPECT_EQ(shot(m).ch(row, column), original[at]) << row << "," << column;
        EXPECT_EQ(shot(m).attr(row, column), original[at + 1]) << row << "," << column;
      }
  }
}

TEST(SaveArea, NestedWindowsRestoreInOrder) {
  Session m;
  set_text_mode();
  fill_pattern();
  const auto original = shot(m).cells;

  uint8_t outer[save_buffer_size(11, 41)], inner[save_buffer_size(9, 30)];
  // The 0 acts as SAVE_AND_CLEAR, the value the state must return to at the end.
  uint8_t outer_state = 0, inner_state = SAVE_ONLY;
  screen_save_area(0x1F, 5, 10, 15, 50, &outer_state, outer);
  frame_draw(0x1F, 0, 5, 10, 15, 50);
  screen_write_text(0x1F, 8, 12, "outer window");
  const auto with_outer = shot(m).cells;

  // The inner window overlaps the outer one and the screen beside it.
  screen_save_area(0x2E, 10, 40, 18, 69, &inner_state, inner);
  // SAVE_ONLY leaves the screen as it was, so the test clears the area itself.
  screen_clear_area(0x2E, 10, 40, 18, 69);
  frame_draw(0x2E, 1, 10, 40, 18, 69);
  EXPECT_NE(shot(m).cells, with_outer);

  // Last opened, first restored. The inner buffer holds the outer window's cells in rows 10 to 15,
  // columns 40 to 50; put back after the outer restore, they would leave a piece of that window on
  // the screen.
  screen_save_area(0x2E, 10, 40, 18, 69, &inner_state, inner);
  EXPECT_EQ(shot(m).cells, with_outer);
  screen_save_area(0x1F, 5, 10, 15, 50, &outer_state, outer);
  EXPECT_EQ(shot(m).cells, original);
  EXPECT_EQ(outer_state, SAVE_AND_CLEAR);
  EXPECT_EQ(inner_state, SAVE_ONLY);
}

TEST(SaveArea, RectangleOffTheScreenStaysInVideoMemory) {
  Session m;
  set_text_mode();
  fill_pattern();
  uint8_t* memory = pc::video_memory(video_segment());
  // 80 * 25 * 2 = 4000 bytes are visible; the marker fills the rest, where row 25, column 60 would
  // fall at byte 4120.
  std::memset(memory + 4000, 0x5A, pc::VIDEO_BYTES - 4000);
  const std::vector<uint8_t> outside(memory + 4000, memory + pc::VIDEO_BYTES);
  const auto original = shot(m).cells;

  std::vector<uint8_t> buffer(save_buffer_size(12, 30), 0xEE);
  uint8_t state = 0;
  // Rows 25 to 31 and columns 80 to 89 are off the screen. The first call saves and clears, the
  // second restores.
  screen_save_area(0x70, 20, 60, 31, 89, &state, buffer.data());
  screen_save_area(0x70, 20, 60, 31, 89, &state, buffer.data());
  // Column 80 of row 20 has the same address as column 0 of row 21, so a cell changed by such a
  // wrap must be put back as well.
  EXPECT_EQ(shot(m).cells, original);
  EXPECT_EQ(std::vector<uint8_t>(memory + 4000, memory + pc::VIDEO_BYTES), outside);
}

}  // namespace
