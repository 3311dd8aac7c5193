// Video memory and the video BIOS: text modes, pages and the cursor, and
// what the backend is shown of them.
#include <cstring>

#include "platform/internal/machine.h"
#include "platform/pc.h"

namespace pc {
namespace detail {
namespace {

bool mono_mode(uint8_t mode) { return mode == 7; }

// Mode 7 has a buffer of its own; every other mode shows the colour one.
uint8_t* displayed_memory(Machine& m) {
  return mono_mode(m.mode) ? m.mono_memory.data() : m.colour_memory.data();
}
// A page is slightly larger than the picture on it: 80 columns fill 80 * 25 * 2 = 4000 of 4096
// bytes, 40 columns fill 2000 of 2048.
uint32_t page_bytes(const Machine& m) { return m.columns == 80 ? 4096u : 2048u; }
uint32_t screen_bytes(const Machine& m) { return uint32_t(m.columns) * 25u * 2u; }

ScreenImage image(Machine& m) {
  ScreenImage img;
  // The cells stay in video memory and are not copied, so the image holds only until the program
  // writes again.
  img.cells = displayed_memory(m) + (m.page * page_bytes(m)) % VIDEO_BYTES;
  img.rows = 25;
  img.columns = m.columns;
  img.mono = mono_mode(m.mode);
  img.cursor_shape = m.cursor_shape;
  img.cursor_row = m.cursor_row[m.page % CURSOR_PAGES];
  img.cursor_column = m.cursor_column[m.page % CURSOR_PAGES];
  return img;
}

}  // namespace

// Compares the picture with the copy kept from the last change and passes it on if it differs.
// With force an unchanged picture is drawn too, but without a new copy or a call to touch.
void present(Machine& m, bool force, bool by_program) {
  if (!m.screen_taken) return;
  const ScreenImage img = image(m);
  const uint32_t n = screen_bytes(m);
  // The size is compared before the bytes, because after a change from 40 to 80 columns the copy
  // holds 2000 bytes and memcmp would read 4000.
  const bool same = m.shown_valid && m.shown.size() == n && std::memcmp(m.shown.data(), img.cells, n) == 0 &&
                    m.shown_shape == img.cursor_shape && m.shown_row == img.cursor_row &&
                    m.shown_column == img.cursor_column && m.shown_mode == m.mode;
  if (same && !force) return;
  if (!same) {
    m.shown.assign(img.cells, img.cells + n);
    m.shown_shape = img.cursor_shape;
    m.shown_row = img.cursor_row;
    m.shown_column = img.cursor_column;
    m.shown_mode = m.mode;
    m.shown_valid = true;
    touch(m, by_program);
  }
  m.be->present(img);
}

}  // namespace detail

using detail::M;
using detail::Machine;

uint8_t* video_memory(uint16_t segment) {
  Machine& m = M();
  if (segment == SEGMENT_COLOUR) return m.colour_memory.data();
  if (segment == SEGMENT_MONO) return m.mono_memory.data();
  return nullptr;
}

uint8_t video_get_mode(uint8_t& columns, uint8_t& page) {
  Machine& m = M();
  columns = m.columns;
  page = m.page;
  return m.mode;
}

void video_set_mode(uint8_t mode) {
  Machine& m = M();
  detail::non_poll_entry(m);
  // Bit 7 only asks to keep the memory: 0x83 sets mode 3 without blanking.
  const uint8_t kind = mode & 0x7F;
  uint8_t columns;
  if (kind == 0 || kind == 1) {
    columns = 40;
  } else if (kind == 2 || kind == 3 || kind == 7) {
    columns = 80;
  } else {
    return;  // not a text mode this adapter offers
  }
  m.mode = kind;
  m.columns = columns;
  m.page = 0;
  // The new mode must be stored by now, since it decides which buffer is blanked.
  if ((mode & 0x80) == 0) std::memcpy(detail::displayed_memory(m), detail::BLANK_VIDEO.data(), VIDEO_BYTES);
  std::memset(m.cursor_row, 0, sizeof m.cursor_row);
  std::memset(m.cursor_column, 0, sizeof m.cursor_column);
  m.cursor_shape = kind == 7 ? 0x0B0C : 0x0607;
  if (!m.screen_taken && !m.exiting) {
    m.screen_taken = true;
    // Without a valid copy the first present counts as a change, whatever the buffer holds.
    m.shown_valid = false;
    m.be->take_screen(kind == 7);
  }
  detail::present(m, true);
}

uint8_t video_display_combination() { return 0x1A; }
uint8_t video_ega_info() { return 0x03; }  // 256 KB of EGA memory
uint8_t video_rows_byte() { return 24; }

void video_set_cursor_shape(uint16_t shape) {
  Machine& m = M();
  detail::check_terminate(m);  // a change shows at the next present
  m.cursor_shape = shape;
}

uint16_t video_get_cursor_shape() { return M().cursor_shape; }

void video_set_cursor_position(uint8_t page, uint8_t row, uint8_t column) {
  Machine& m = M();
  detail::check_terminate(m);  // a change shows at the next present
  // The remainder keeps a large page number inside the array.
  m.cursor_row[page % detail::CURSOR_PAGES] = row;
  m.cursor_column[page % detail::CURSOR_PAGES] = column;
}

void video_get_cursor_position(uint8_t page, uint8_t& row, uint8_t& column) {
  Machine& m = M();
  row = m.cursor_row[page % detail::CURSOR_PAGES];
  column = m.cursor_column[page % detail::CURSOR_PAGES];
}

}  // namespace pc
