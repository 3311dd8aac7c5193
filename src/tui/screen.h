// Video detection and text mode, direct output into video memory, frames
// and shadows, and the hardware cursor with its stack of saved states.
// Every write stays inside the displayed 80 x 25 page of video memory,
// whatever the arguments: cells that would fall outside it are dropped.
#pragma once

#include <cstdint>

// What the video adapter and the mouse start-up found.
struct VideoState {
  uint16_t page = 0;                    // active display page
  uint16_t rows = 0;                    // text rows on the screen
  uint16_t columns = 0;                 // text columns as the BIOS reports them
  uint16_t segment = 0;                 // 0xB800 colour, 0xB000 mono, 0 not detected
  volatile uint16_t mouse_present = 0;  // 1 when a mouse driver is installed
};

constexpr int16_t CURSOR_STACK_DEPTH = 10;  // saved cursor states at most
constexpr int16_t FRAME_STYLE_COUNT = 13;   // frame styles 0-12

// Cursor shapes (start line << 8 | end line).
constexpr uint16_t CURSOR_SHAPE_HIDDEN = 0x2000;
constexpr uint16_t CURSOR_SHAPE_UNDERLINE_COLOUR = 0x0607;
constexpr uint16_t CURSOR_SHAPE_UNDERLINE_MONO = 0x0B0C;
constexpr uint16_t CURSOR_SHAPE_BLOCK_COLOUR = 0x0107;
constexpr uint16_t CURSOR_SHAPE_BLOCK_MONO = 0x010C;

// ---- Detection and mode
VideoState* video_detect();        // detects again and returns the one VideoState
VideoState* video_state();         // the one VideoState, as it is (no detection)
uint16_t video_segment();          // the video segment, detecting on first use
void video_set_mode(int16_t mode); // page 0, 80 columns, then BIOS set mode
void set_text_mode();              // 80 x 25 colour (3) or mono (7) by the segment

// ---- Direct output (attribute first; the cursor does not move)
void screen_clear_area(int16_t attr, int16_t top, int16_t left, int16_t bottom, int16_t right);
// Writes text; '\n' continues on the next row at the starting column.
void screen_write_text(int16_t attr, int16_t row, int16_t column, const char* text);
void screen_fill(int16_t attr, int16_t row, int16_t column, int16_t count, int16_t ch);
// screen_fill, or with vertical non-zero one ch in each of count rows downwards.
void screen_fill_run(int16_t attr, int16_t row, int16_t column, int16_t count, int16_t vertical,
                     int16_t ch);
// Exactly width cells: the text, then spaces once its end is reached.
void screen_write_field(int16_t attr, int16_t row, int16_t column, int16_t width, const char* text);
// screen_write_field addressed by the byte offset of the cell within the page.
void screen_write_field_at(int16_t attr, int16_t offset, int16_t width, const char* text);
// The (character, attribute) bytes of a cell of the active page, located as
// the writes above locate it, or nullptr when it lies outside the screen.
uint8_t* screen_cell(int16_t row, int16_t column);
// (columns - length) / 2, truncated towards zero; detects first.
int16_t text_centre_column(const char* text);

// ---- Frames and shadows
// The frame of a style 0-12 on the border of the rectangle; the inside is untouched.
void frame_draw(int16_t attr, int16_t style, int16_t top, int16_t left, int16_t bottom, int16_t right);
// The shadow right of and below a window; attr 0 keeps the characters.
void shadow_draw(int16_t attr, int16_t top, int16_t left, int16_t bottom, int16_t right);
void set_shadow_attr(int16_t attr);  // the attribute shadow_draw uses with attr 0
// The eight characters of a style: TL, TR, BR, BL, top, bottom, right, left.
const uint8_t* frame_style_chars(int16_t style);

// ---- Cursor (BIOS video service, on the active page)
void cursor_block();                  // 0x0107 colour, 0x010C mono
void cursor_underline();              // 0x0607 colour, 0x0B0C mono
void cursor_hide();                   // 0x2000
void cursor_set_shape(uint16_t shape);
uint16_t cursor_get_shape();
void cursor_move(int16_t row, int16_t column);
int16_t cursor_row();
int16_t cursor_column();
int16_t cursor_push();                // saves row, column, shape; -1 when full
int16_t cursor_pop();                 // restores the last saved state; -1 when empty

// Puts this module's state back to its load-time values.
void screen_state_reset();
