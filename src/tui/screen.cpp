// Direct video output. Cells are located with the active page's geometry;
// every write goes through put_cell, which drops cells outside the displayed
// 80 x 25 page so that no argument can reach memory beyond the screen.
#include "tui/screen.h"

#include <cstring>

#include "platform/load_state.h"
#include "platform/pc.h"
#include "tui/input.h"

namespace {

// Turns rows and columns into byte offsets, and offsets into pointers through cell_at, the one
// gate to video memory. The shared record below supplies page, width and segment to that
// arithmetic, so it must be filled before an offset is computed; a segment of 0 means not detected
// yet. Output routines get this by creating PointerHidden first, and the cursor routines by
// calling detect_if_needed. Cursor position and shape go through the BIOS instead, with a small
// stack for saving and restoring them.
VideoState video;

// Zero is not an attribute here: it makes shadow_cell derive the shadow from the colours already
// on the screen.
uint8_t shadow_attr = 0;

struct CursorEntry {
  uint16_t row, column, shape;
};
CursorEntry cursor_stack[CURSOR_STACK_DEPTH];
// Number of saved entries and also the index of the next free one, so entries at or above it are
// stale.
uint8_t cursor_count = 0;

constexpr int32_t SCREEN_ROWS = 25;

// TL, TR, BR, BL, top, bottom, right, left.
constexpr uint8_t FRAME_STYLES[FRAME_STYLE_COUNT][8] = {
    {0xC9, 0xBB, 0xBC, 0xC8, 0xCD, 0xCD, 0xBA, 0xBA},  // double
    {0xDA, 0xBF, 0xD9, 0xC0, 0xC4, 0xC4, 0xB3, 0xB3},  // single
    {0xD6, 0xB7, 0xBD, 0xD3, 0xC4, 0xC4, 0xBA, 0xBA},  // double sides
    {0xD5, 0xB8, 0xBE, 0xD4, 0xCD, 0xCD, 0xB3, 0xB3},  // double top and bottom
    {0xD5, 0xB8, 0xD9, 0xC0, 0xCD, 0xC4, 0xB3, 0xB3},  // double top only
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20},
    {0xDB, 0xDB, 0xDB, 0xDB, 0xDF, 0xDC, 0xDB, 0xDB},
    {0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0},
    {0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1},
    {0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2},
    {0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB},
    {0x2A, 0x2A, 0x2A, 0x2A, 0x2A, 0x2A, 0x2A, 0x2A},
    {0x2B, 0x2B, 0x2B, 0x2B, 0x2D, 0x2D, 0x7C, 0x7C},
};

// Any width other than 80, including the 0 before detection, counts as 40 columns of two bytes.
int32_t bytes_per_row() { return video.columns == 80 ? 160 : 80; }
// Pages are a little larger than the text they hold: 80 x 25 cells take 4000 of 4096 bytes, 40 x
// 25 take 2000 of 2048.
int32_t page_size() { return video.columns == 80 ? 4096 : 2048; }

// Offset of a cell within the page (may lie outside it for bad arguments).
int32_t cell_offset(int32_t row, int32_t column) { return row * bytes_per_row() + column * 2; }

// The bytes of the cell at offset within the active page, or nullptr when
// the cell lies outside the displayed screen.
uint8_t* cell_at(int32_t offset) {
  // The limit uses the fixed 25 rows, not video.rows. With 80 columns it is 4000, so the last cell
  // accepted starts at 3998.
  const int32_t limit = bytes_per_row() * SCREEN_ROWS;
  const int32_t base = static_cast<int32_t>(video.page) * page_size();
  if (offset < 0 || offset + 1 >= limit) return nullptr;
  // A high page number can put the whole page past the end of video memory, so the page is checked
  // apart from the offset.
  if (base + limit > static_cast<int32_t>(pc::VIDEO_BYTES)) return nullptr;
  return pc::video_memory(video.segment) + base + offset;
}

void put_cell(int32_t offset, uint8_t ch, uint8_t attr) {
  if (uint8_t* cell = cell_at(offset)) {
    cell[0] = ch;
    cell[1] = attr;
  }
}

void put_attr(int32_t offset, uint8_t attr) {
  if (uint8_t* cell = cell_at(offset)) cell[1] = attr;
}

// Brackets every write so the mouse driver never paints over fresh cells.
struct PointerHidden {
  // Detection comes first because callers compute offsets right after this constructor, and those
  // depend on video.columns.
  PointerHidden() {
    video_segment();
    mouse_hide();
  }
  ~PointerHidden() { mouse_show(); }
  PointerHidden(const PointerHidden&) = delete;
  PointerHidden& operator=(const PointerHidden&) = delete;
};

// A step of 2 runs along a row and a step of bytes_per_row() runs down a column; a count of zero
// or less writes nothing.
void fill_run(int32_t offset, int32_t count, int32_t step, uint8_t ch, uint8_t attr) {
  for (int32_t i = 0; i < count; ++i, offset += step) put_cell(offset, ch, attr);
}

void write_field_at(uint8_t attr, int32_t offset, int32_t width, const char* text) {
  const char* p = text ? text : "";
  for (int32_t i = 0; i < width; ++i, offset += 2) {
    uint8_t ch = ' ';
    // The pointer stops at the terminator, so the remaining cells get spaces; a null text gives a
    // field of spaces only.
    if (*p) ch = static_cast<uint8_t>(*p++);
    put_cell(offset, ch, attr);
  }
}

void detect_if_needed() {
  if (video.segment == 0) video_detect();
}

}  // namespace

VideoState* video_detect() {
  video.segment = pc::SEGMENT_COLOUR;
  video.rows = 25;
  uint8_t columns = 0, page = 0;
  const uint8_t mode = pc::video_get_mode(columns, page);
  video.columns = columns;
  video.page = page;
  if (mode == 7 || mode == 15) video.segment = pc::SEGMENT_MONO;
  // An answer of 0x1A means the display combination call is supported, and 0x10 coming back
  // unchanged means no EGA BIOS. With neither, the BIOS rows byte is not maintained, so the 25 set
  // above stays.
  if (pc::video_display_combination() != 0x1A && pc::video_ega_info() == 0x10) return &video;
  // The BIOS byte holds the last row number, so 24 becomes 25 rows.
  video.rows = static_cast<uint16_t>(pc::video_rows_byte() + 1);
  return &video;
}

VideoState* video_state() { return &video; }

uint16_t video_segment() {
  if (video.segment == 0) video_detect();
  return video.segment;
}

void video_set_mode(int16_t mode) {
  video.page = 0;
  video.columns = 80;
  pc::video_set_mode(static_cast<uint8_t>(mode));
}

void set_text_mode() {
  // The segment picks the mode, so it has to be known before the choice.
  detect_if_needed();
  if (video.segment == pc::SEGMENT_COLOUR) {
    video_set_mode(3);
  } else {
    video_set_mode(7);
    cursor_underline();
  }
}

void screen_clear_area(int16_t attr, int16_t top, int16_t left, int16_t bottom, int16_t right) {
  PointerHidden hidden;
  // The 32-bit counter lets the loop end even when bottom is 32767, which a 16-bit counter could
  // never exceed.
  for (int32_t row = top; row <= bottom; ++row)
    fill_run(cell_offset(row, left), right - left + 1, 2, ' ', static_cast<uint8_t>(attr));
}

void screen_write_text(int16_t attr, int16_t row, int16_t column, const char* text) {
  if (!text) return;
  PointerHidden hidden;
  int32_t row_start = cell_offset(row, column);
  int32_t offset = row_start;
  for (const char* p = text; *p; ++p) {
    if (*p == '\n') {
      // The start offset moves down one whole row, which keeps the original column for the next
      // line of text.
      row_start += bytes_per_row();
      offset = row_start;
      continue;
    }
    put_cell(offset, static_cast<uint8_t>(*p), static_cast<uint8_t>(attr));
    offset += 2;
  }
}

void screen_fill(int16_t attr, int16_t row, int16_t column, int16_t count, int16_t ch) {
  PointerHidden hidden;
  fill_run(cell_offset(row, column), count, 2, static_cast<uint8_t>(ch), static_cast<uint8_t>(attr));
}

void screen_fill_run(int16_t attr, int16_t row, int16_t column, int16_t count, int16_t vertical,
                     int16_t ch) {
  // The horizontal case leaves before PointerHidden is created because screen_fill brackets its
  // own writes.
  if (vertical == 0) {
    screen_fill(attr, row, column, count, ch);
    return;
  }
  PointerHidden hidden;
  fill_run(cell_offset(row, column), count, bytes_per_row(), static_cast<uint8_t>(ch),
           static_cast<uint8_t>(attr));
}

void screen_write_field(int16_t attr, int16_t row, int16_t column, int16_t width, const char* text) {
  PointerHidden hidden;
  // Computed from video.columns, which is why PointerHidden must come first: it would be 0 before
  // detection. Row 2, column 5 at 80 columns gives (160 + 5) * 2 = 330, the same as cell_offset.
  write_field_at(static_cast<uint8_t>(attr), (row * static_cast<int32_t>(video.columns) + column) * 2,
                 width, text);
}

void screen_write_field_at(int16_t attr, int16_t offset, int16_t width, const char* text) {
  PointerHidden hidden;
  write_field_at(static_cast<uint8_t>(attr), offset, width, text);
}

// The pointer goes straight into video memory and the mouse is not hidden here, unlike in the
// write routines. Callers must check for nullptr.
uint8_t* screen_cell(int16_t row, int16_t column) {
  video_segment();
  return cell_at(cell_offset(row, column));
}

// With 80 columns a text of 11 gives 69 / 2 = 34, and one of 83 gives -3 / 2 = -1, so a text wider
// than the screen yields a negative column. Capping the length at 0x7FFF keeps the result within
// 16 bits.
int16_t text_centre_column(const char* text) {
  video_detect();
  const int32_t length = text ? static_cast<int32_t>(strnlen(text, 0x7FFF)) : 0;
  return static_cast<int16_t>((static_cast<int32_t>(video.columns) - length) / 2);
}

const uint8_t* frame_style_chars(int16_t style) {
  if (style < 0 || style >= FRAME_STYLE_COUNT) return nullptr;
  return FRAME_STYLES[style];
}

void frame_draw(int16_t attr, int16_t style, int16_t top, int16_t left, int16_t bottom, int16_t right) {
  const uint8_t* c = frame_style_chars(style);
  // A style outside 0-12, such as a negative one for no frame, draws nothing.
  if (!c) return;
  PointerHidden hidden;
  const uint8_t a = static_cast<uint8_t>(attr);
  // Order matters for degenerate frames: in a single column the right corners replace the left
  // ones, and in a single row the bottom corners replace the top ones.
  put_cell(cell_offset(top, left), c[0], a);
  put_cell(cell_offset(bottom, left), c[3], a);
  put_cell(cell_offset(top, right), c[1], a);
  put_cell(cell_offset(bottom, right), c[2], a);
  for (int32_t row = top + 1; row < bottom; ++row) {
    put_cell(cell_offset(row, left), c[7], a);
    put_cell(cell_offset(row, right), c[6], a);
  }
  if (right - left > 1) {
    fill_run(cell_offset(top, left + 1), right - left - 1, 2, c[4], a);
    fill_run(cell_offset(bottom, left + 1), right - left - 1, 2, c[5], a);
  }
}

namespace {

// Three cases in order of priority: a given attr blanks the cell, a set shadow_attr recolours it
// and keeps the character, and otherwise the cell's own colours are inverted.
void shadow_cell(int32_t offset, uint8_t attr) {
  if (attr != 0) {
    put_cell(offset, ' ', attr);
    return;
  }
  if (shadow_attr != 0) {
    put_attr(offset, shadow_attr);
    return;
  }
  // Masking with 0x77 drops the intensity and blink bits, then the XOR inverts both colours: 0x1F
  // becomes 0x17, then 0x60. A second pass turns 0x60 back into 0x17, so each cell must be shaded
  // once per draw.
  if (uint8_t* cell = cell_at(offset)) cell[1] = static_cast<uint8_t>((cell[1] & 0x77) ^ 0x77);
}

}  // namespace

void shadow_draw(int16_t attr, int16_t top, int16_t left, int16_t bottom, int16_t right) {
  PointerHidden hidden;
  const uint8_t a = static_cast<uint8_t>(attr);
  // This strip includes the corner at bottom + 1, and the loop below stops at right so the corner
  // is not inverted twice. A window from 5,10 to 8,20 shades column 21 on rows 6-9, then row 9 on
  // columns 12-20.
  for (int32_t row = top + 1; row <= bottom + 1; ++row) shadow_cell(cell_offset(row, right + 1), a);
  for (int32_t column = left + 2; column <= right; ++column)
    shadow_cell(cell_offset(bottom + 1, column), a);
}

void set_shadow_attr(int16_t attr) { shadow_attr = static_cast<uint8_t>(attr); }

void cursor_block() {
  cursor_set_shape(video_segment() == pc::SEGMENT_COLOUR ? CURSOR_SHAPE_BLOCK_COLOUR
                                                         : CURSOR_SHAPE_BLOCK_MONO);
}

void cursor_underline() {
  cursor_set_shape(video_segment() == pc::SEGMENT_MONO ? CURSOR_SHAPE_UNDERLINE_MONO
                                                       : CURSOR_SHAPE_UNDERLINE_COLOUR);
}

void cursor_hide() { cursor_set_shape(CURSOR_SHAPE_HIDDEN); }

void cursor_set_shape(uint16_t shape) { pc::video_set_cursor_shape(shape); }

uint16_t cursor_get_shape() { return pc::video_get_cursor_shape(); }

void cursor_move(int16_t row, int16_t column) {
  // The BIOS keeps a cursor position for each page, so the active page must be known first.
  detect_if_needed();
  pc::video_set_cursor_position(static_cast<uint8_t>(video.page), static_cast<uint8_t>(row),
                                static_cast<uint8_t>(column));
}

int16_t cursor_row() {
  detect_if_needed();
  uint8_t row = 0, column = 0;
  pc::video_get_cursor_position(static_cast<uint8_t>(video.page), row, column);
  return row;
}

int16_t cursor_column() {
  detect_if_needed();
  uint8_t row = 0, column = 0;
  pc::video_get_cursor_position(static_cast<uint8_t>(video.page), row, column);
  return column;
}

int16_t cursor_push() {
  // A refused push saves nothing, so its matching pop must be skipped or it would take an older
  // entry.
  if (cursor_count >= CURSOR_STACK_DEPTH) return -1;
  CursorEntry& e = cursor_stack[cursor_count];
  e.row = static_cast<uint16_t>(cursor_row());
  e.column = static_cast<uint16_t>(cursor_column());
  e.shape = cursor_get_shape();
  ++cursor_count;
  return 0;
}

int16_t cursor_pop() {
  if (cursor_count == 0) return -1;
  const CursorEntry& e = cursor_stack[--cursor_count];
  cursor_set_shape(e.shape);
  cursor_move(static_cast<int16_t>(e.row), static_cast<int16_t>(e.column));
  return 0;
}

void screen_state_reset() {
  video.page = 0;
  video.rows = 0;
  video.columns = 0;
  // Clearing the segment makes the next routine that needs the geometry detect it again.
  video.segment = 0;
  video.mouse_present = 0;
  shadow_attr = 0;
  // Resetting the count is enough to empty the stack, since entries are written before they are
  // read.
  cursor_count = 0;
}
const pc::LoadStateReset load_state_reset(screen_state_reset);
