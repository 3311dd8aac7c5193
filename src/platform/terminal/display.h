// The terminal's picture of video memory: cells drawn through ncursesw,
// repainting only what changed since the last picture, code page 437 shown
// as Unicode glyphs, attributes as colours (or bold / underline / reverse).
#pragma once

#include <termios.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace pc::terminal {

// Colours the terminal offers: none, 8 (bright shown as bold) or 16.
enum class ColourDepth : uint8_t { NONE, EIGHT, SIXTEEN };

// How one attribute byte looks on the terminal. fg / bg are curses colour
// numbers (-1 = the terminal's default).
struct CellStyle {
  short fg = -1, bg = -1;
  bool bold = false, underline = false, reverse = false, invisible = false;
  bool operator==(const CellStyle&) const = default;
};

// The look of an attribute: bits 0-3 foreground, 4-6 background, 7 bright
// background (never blink). A mono display shows bold, underline (foreground
// 1) and reverse (0x70) instead of colours.
CellStyle cell_style(uint8_t attr, bool mono, ColourDepth depth);

// A run of changed cells on one row.
struct Run {
  uint16_t row, column, length;
};
// The runs where now differs from before (both rows * columns cells of two bytes).
void changed_runs(const uint8_t* before, const uint8_t* now, int rows, int columns,
                  std::vector<Run>& out);

// The cursor a BIOS shape shows: none (bit 0x2000), a block (it starts in
// the top lines of the cell) or an underline.
enum class CursorLook : uint8_t { HIDDEN, UNDERLINE, BLOCK };
CursorLook cursor_look(uint16_t shape);

// The line shown instead of the screen when the terminal is too small.
std::string too_small_notice(int rows, int columns, int need_rows, int need_columns);

// The ncursesw side: one per process, on the controlling terminal.
class Display {
 public:
  Display();
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // Takes the terminal: alternate screen, raw input, mouse reports on.
  // False (with the reason in error) when there is no usable terminal.
  bool take(bool mono, std::string& error);
  // Gives the terminal back as it was found.
  void release();
  bool taken() const { return taken_; }
  // The descriptor to read input bytes from (non-blocking), -1 when not taken.
  int input_fd() const { return taken_ ? in_fd_ : -1; }

  // Draws the image, repainting what changed since the last call.
  void present(const ScreenImage& image);
  // The terminal changed size (or was disturbed): repaint everything.
  void resize();
  // Gives the terminal back for a stop signal, and takes it again after.
  void suspend();
  void resume();
  // True while the terminal is too small for the image (input is then ignored).
  bool too_small() const { return too_small_; }

 private:
  void draw_runs(const std::vector<Run>& runs, const uint8_t* cells, int columns);
  void place_cursor(const ScreenImage& image);
  void write_raw(const std::string& bytes);
  void apply_modes();
  // The steps of take, in order.
  bool open_terminal(std::string& error);  // the tty: /dev/tty, else stdout
  bool start_curses(std::string& error);   // a curses screen on it (TERM, else a fallback type)
  void set_curses_modes();                 // raw input, no echo, no translation
  void read_cursor_styles();               // terminfo Ss / Se
  void arm_crash_reset();                  // the string a crash writes to restore the terminal
  void clear_screen();                     // an empty first frame, the cursor hidden

  bool taken_ = false;
  bool mono_ = false;
  bool too_small_ = false;
  bool valid_ = false;           // drawn_ matches the terminal
  int in_fd_ = -1, out_fd_ = -1;
  termios original_{};           // the terminal's modes as we found them
  void* screen_ = nullptr;       // the curses SCREEN
  void* out_file_ = nullptr;     // FILE* curses writes to
  void* in_file_ = nullptr;      // FILE* curses reads modes from
  ColourDepth depth_ = ColourDepth::NONE;
  bool has_cursor_styles_ = false;
  std::string cursor_style_;        // terminfo Ss: sets a DECSCUSR shape
  std::string cursor_style_reset_;  // terminfo Se
  std::string saved_locale_;     // LC_CTYPE before the screen was taken
  std::vector<uint8_t> drawn_;   // cells as on the terminal
  std::vector<uint8_t> image_;   // cells of the last image
  ScreenImage last_{};           // geometry and cursor of the last image
  int drawn_cursor_ = -1;        // CursorLook last set, -1 unknown
  int term_rows_ = 0, term_columns_ = 0;
};

}  // namespace pc::terminal
