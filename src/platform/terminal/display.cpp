#include "platform/terminal/display.h"

#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

#include "platform/cp437.h"
#include "platform/terminal/output_capture.h"
#include "platform/terminal/signals.h"
#include "platform/terminal/terminfo.h"

namespace pc::terminal {
namespace {

// Curses colour of each of the eight base colours of an attribute (the
// attribute counts blue, green, cyan, red, magenta, brown, grey).
constexpr short CURSES_COLOUR[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Mouse reports: clicks, motion while a button is held, SGR coordinates.
constexpr const char* MOUSE_ON = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr const char* MOUSE_OFF = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";

// DECSCUSR shapes: blinking block and blinking underline, as a PC cursor blinks.
constexpr int STYLE_BLOCK = 1, STYLE_UNDERLINE = 3;

// Rough brightness of an attribute colour, to tell reverse from normal
// video on a terminal without colours.
int brightness(int colour) {
  return ((colour >> 1) & 1) * 3 + ((colour >> 2) & 1) * 2 + (colour & 1) + (colour & 8 ? 6 : 0);
}

// A terminfo string capability, without padding marks, or "" when absent.
std::string capability(const char* name) {
  char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  std::string out;
  for (const char* p = s; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end) {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

SCREEN* as_screen(void* p) { return static_cast<SCREEN*>(p); }

// Glyph of each code page 437 byte in the terminal's locale (a character
// the locale cannot show one cell wide becomes '?').
wchar_t GLYPH[256];

// Curses rendition of each attribute byte (invisible cells show blanks).
attr_t ATTRS[256];
int PAIRS[256];
bool INVISIBLE[256];

}  // namespace

CellStyle cell_style(uint8_t attr, bool mono, ColourDepth depth) {
  CellStyle s;
  int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  if (mono) {
    if (bg == 7 && (fg & 7) == 0) {
      s.reverse = true;
    } else if ((fg & 7) == 0 && bg == 0) {
      s.invisible = true;
    } else if ((fg & 7) == 1) {
      s.underline = true;
    }
    s.bold = (fg & 8) != 0 && !s.invisible;
    return s;
  }
  switch (depth) {
    case ColourDepth::SIXTEEN:
      s.fg = static_cast<short>(CURSES_COLOUR[fg & 7] + (fg & 8));
      s.bg = static_cast<short>(CURSES_COLOUR[bg] + (attr & 0x80 ? 8 : 0));
      break;
    case ColourDepth::EIGHT:
      s.fg = CURSES_COLOUR[fg & 7];
      s.bg = CURSES_COLOUR[bg];
      s.bold = (fg & 8) != 0;
      break;
    case ColourDepth::NONE:
      s.reverse = bg != 0 && brightness(bg | (attr & 0x80 ? 8 : 0)) > brightness(fg);
      s.bold = (fg & 8) != 0;
      break;
  }
  return s;
}

void changed_runs(const uint8_t* before, const uint8_t* now, int rows, int columns,
                  std::vector<Run>& out) {
  out.clear();
  for (int r = 0; r < rows; ++r) {
    const uint8_t* a = before + r * columns * 2;
    const uint8_t* b = now + r * columns * 2;
    if (std::memcmp(a, b, static_cast<size_t>(columns) * 2) == 0) continue;
    int c = 0;
    while (c < columns) {
      if (a[c * 2] == b[c * 2] && a[c * 2 + 1] == b[c * 2 + 1]) {
        ++c;
        continue;
      }
      int start = c;
      int last = c;
      // A gap of one or two equal cells is cheaper to repaint than to skip.
      while (c < columns && c - last <= 3) {
        if (a[c * 2] != b[c * 2] || a[c * 2 + 1] != b[c * 2 + 1]) last = c;
        ++c;
      }
      out.push_back({static_cast<uint16_t>(r), static_cast<uint16_t>(start),
                     static_cast<uint16_t>(last - start + 1)});
      c = last + 1;
    }
  }
}

CursorLook cursor_look(uint16_t shape) {
  if (shape & 0x2000) return CursorLook::HIDDEN;
  int start = (shape >> 8) & 0x1F, end = shape & 0x1F;
  if (start > end) return CursorLook::HIDDEN;
  return end - start >= 3 ? CursorLook::BLOCK : CursorLook::UNDERLINE;
}

std::string too_small_notice(int rows, int columns, int need_rows, int need_columns) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "UDA needs a terminal of %d x %d; this one is %d x %d.",
                need_columns, need_rows, columns, rows);
  return buf;
}

Display::Display() = default;

Display::~Display() { release(); }

namespace {

// Curses needs the terminal's character set to draw the glyphs. A UTF-8
// locale (or none at all) becomes C.UTF-8, so that only the character set
// changes and character classes stay those the program expects; a legacy
// character set is kept, and glyphs it lacks show as '?'. Returns the
// LC_CTYPE it replaced.
std::string use_terminal_charset() {
  const char* before = std::setlocale(LC_CTYPE, nullptr);
  std::string saved = before ? before : "C";
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  if (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "ANSI_X3.4-1968") == 0) {
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "");
  }
  return saved;
}

// Fills GLYPH for the character set now in force.
void build_glyphs() {
  for (int i = 0; i < 256; ++i) {
    wchar_t w = static_cast<wchar_t>(cp437::to_unicode(static_cast<uint8_t>(i)));
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    if (w >= 0x80 && (std::wcrtomb(bytes, w, &state) == static_cast<size_t>(-1) || ::wcwidth(w) != 1))
      w = L'?';
    GLYPH[i] = w;
  }
}

ColourDepth colour_depth(bool mono) {
  if (mono || !has_colors() || start_color() != OK) return ColourDepth::NONE;
  if (COLORS >= 16 && COLOR_PAIRS >= 257) return ColourDepth::SIXTEEN;
  if (COLORS >= 8 && COLOR_PAIRS >= 64) return ColourDepth::EIGHT;
  return ColourDepth::NONE;
}

// The curses attributes and colour pair of every attribute byte.
void build_renditions(bool mono, ColourDepth depth) {
  for (int a = 0; a < 256; ++a) {
    CellStyle s = cell_style(static_cast<uint8_t>(a), mono, depth);
    attr_t at = A_NORMAL;
    if (s.bold) at |= A_BOLD;
    if (s.underline) at |= A_UNDERLINE;
    if (s.reverse) at |= A_REVERSE;
    int pair = 0;
    if (depth == ColourDepth::SIXTEEN) {
      pair = 1 + ((a >> 4) & 0x0F) * 16 + (a & 0x0F);
      init_extended_pair(pair, s.fg, s.bg);
    } else if (depth == ColourDepth::EIGHT) {
      // Pair 0 is grey on black already; the others follow from it.
      pair = ((a >> 4) & 7) * 8 + ((a & 7) ^ 7);
      if (pair != 0) init_pair(static_cast<short>(pair), s.fg, s.bg);
    }
    ATTRS[a] = at;
    PAIRS[a] = pair;
    INVISIBLE[a] = s.invisible;
  }
}

}  // namespace

bool Display::take(bool mono, std::string& error) {
  if (taken_) return true;
  mono_ = mono;
  saved_locale_ = use_terminal_charset();
  build_glyphs();
  if (!open_terminal(error) || !start_curses(error)) return false;
  set_curses_modes();
  depth_ = colour_depth(mono_);
  build_renditions(mono_, depth_);
  read_cursor_styles();
  arm_crash_reset();
  clear_screen();
  write_raw(MOUSE_ON);
  taken_ = true;
  valid_ = false;
  return true;
}

bool Display::open_terminal(std::string& error) {
  out_fd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (out_fd_ < 0 && ::isatty(1)) out_fd_ = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
  if (out_fd_ < 0) {
    error = "no terminal to draw on";
    return false;
  }
  in_fd_ = ::fcntl(out_fd_, F_DUPFD_CLOEXEC, 3);
  ::tcgetattr(out_fd_, &original_);
  return true;
}

bool Display::start_curses(std::string& error) {
  capture::begin();
  FILE* out = ::fdopen(out_fd_, "w");
  FILE* in = ::fdopen(in_fd_, "r");
  use_env(TRUE);
  use_tioctl(TRUE);
  // A type terminfo does not know, or one that cannot place the cursor
  // (TERM=dumb), is taken for the commonest kind of terminal.
  const char* term = std::getenv("TERM");
  SCREEN* sp = nullptr;
  for (const char* type : {term, "xterm-256color", "xterm"}) {
    if (!sp && terminal_type_usable(type, out_fd_)) sp = newterm(type, out, in);
  }
  if (!sp) {
    capture::end();
    std::setlocale(LC_CTYPE, saved_locale_.c_str());
    std::fclose(out);
    std::fclose(in);
    out_fd_ = in_fd_ = -1;
    error = std::string("cannot use the terminal type ") + (term ? term : "(none)");
    return false;
  }
  screen_ = sp;
  out_file_ = out;
  in_file_ = in;
  set_term(sp);
  return true;
}

void Display::set_curses_modes() {
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);
  typeahead(-1);
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  apply_modes();
}

void Display::read_cursor_styles() {
  cursor_style_ = capability("Ss");
  has_cursor_styles_ = !cursor_style_.empty();
  cursor_style_reset_ = has_cursor_styles_ ? capability("Se") : std::string();
  if (has_cursor_styles_ && cursor_style_reset_.empty()) cursor_style_reset_ = "\x1b[0 q";
}

// What a crash writes to put everything back.
void Display::arm_crash_reset() {
  std::string reset = std::string(MOUSE_OFF) + cursor_style_reset_ + capability("sgr0") +
                      capability("cnorm") + capability("rmcup");
  signals::arm_restore(out_fd_, reset, original_);
}

void Display::clear_screen() {
  term_rows_ = LINES;
  term_columns_ = COLS;
  curs_set(0);
  drawn_cursor_ = -1;
  werase(stdscr);
  wnoutrefresh(stdscr);
  doupdate();
  // Until curses has once come back from endwin it flushes its output at
  // every cursor movement, a write per row; once back, a frame goes out in
  // a few buffer-sized writes.
  endwin();
  doupdate();
}

void Display::apply_modes() {
  // Raw bytes in: no signals, no flow control, no translation of CR.
  termios t{};
  if (::tcgetattr(out_fd_, &t) != 0) return;
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON | IXOFF);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  ::tcsetattr(out_fd_, TCSANOW, &t);
  def_prog_mode();
}

void Display::release() {
  if (!taken_) return;
  write_raw(std::string(MOUSE_OFF) + cursor_style_reset_);
  curs_set(1);
  endwin();
  write_raw(std::string(MOUSE_OFF));
  delscreen(as_screen(screen_));
  screen_ = nullptr;
  ::tcsetattr(out_fd_, TCSADRAIN, &original_);
  signals::disarm_restore();
  std::fclose(static_cast<FILE*>(out_file_));
  std::fclose(static_cast<FILE*>(in_file_));
  out_file_ = in_file_ = nullptr;
  out_fd_ = in_fd_ = -1;
  capture::end();
  std::setlocale(LC_CTYPE, saved_locale_.c_str());
  taken_ = false;
  valid_ = false;
  too_small_ = false;
}

void Display::suspend() {
  if (!taken_) return;
  write_raw(std::string(MOUSE_OFF) + cursor_style_reset_);
  endwin();
}

void Display::resume() {
  if (!taken_) return;
  reset_prog_mode();
  apply_modes();
  write_raw(MOUSE_ON);
  drawn_cursor_ = -1;
  resize();
}

void Display::resize() {
  if (!taken_) return;
  winsize ws{};
  if (::ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    resizeterm(ws.ws_row, ws.ws_col);
  }
  term_rows_ = LINES;
  term_columns_ = COLS;
  valid_ = false;
  clearok(curscr, TRUE);
  if (!image_.empty()) {
    ScreenImage again = last_;
    again.cells = image_.data();
    present(again);
  }
}

void Display::write_raw(const std::string& bytes) {
  if (out_file_) std::fflush(static_cast<FILE*>(out_file_));
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t w = ::write(out_fd_, bytes.data() + done, bytes.size() - done);
    if (w <= 0) return;
    done += static_cast<size_t>(w);
  }
}

void Display::present(const ScreenImage& image) {
  const size_t size = static_cast<size_t>(image.rows) * image.columns * 2;
  if (image.cells != image_.data()) image_.assign(image.cells, image.cells + size);
  bool moved = image.cursor_shape != last_.cursor_shape || image.cursor_row != last_.cursor_row ||
               image.cursor_column != last_.cursor_column;
  bool geometry = image.rows != last_.rows || image.columns != last_.columns;
  last_ = image;
  last_.cells = nullptr;
  if (!taken_) return;

  if (term_rows_ < image.rows || term_columns_ < image.columns) {
    if (!too_small_ || !valid_) {
      werase(stdscr);
      std::string notice = too_small_notice(term_rows_, term_columns_, image.rows, image.columns);
      mvwaddnstr(stdscr, 0, 0, notice.c_str(), term_columns_);
      curs_set(0);
      drawn_cursor_ = -1;
      wnoutrefresh(stdscr);
      doupdate();
    }
    too_small_ = true;
    valid_ = true;
    drawn_.clear();
    return;
  }
  std::vector<Run> runs;
  if (too_small_ || !valid_ || geometry || drawn_.size() != size) {
    werase(stdscr);
    too_small_ = false;
    for (int r = 0; r < image.rows; ++r)
      runs.push_back({static_cast<uint16_t>(r), 0, image.columns});
  } else {
    changed_runs(drawn_.data(), image_.data(), image.rows, image.columns, runs);
    if (runs.empty() && !moved) return;
  }
  draw_runs(runs, image_.data(), image.columns);
  drawn_ = image_;
  valid_ = true;
  place_cursor(image);
}

void Display::draw_runs(const std::vector<Run>& runs, const uint8_t* cells, int columns) {
  std::vector<cchar_t> line(static_cast<size_t>(columns));
  for (const Run& run : runs) {
    const uint8_t* cell = cells + (run.row * columns + run.column) * 2;
    for (int i = 0; i < run.length; ++i, cell += 2) {
      uint8_t attr = cell[1];
      wchar_t text[2] = {INVISIBLE[attr] ? L' ' : GLYPH[cell[0]], L'\0'};
      int pair = PAIRS[attr];
      setcchar(&line[static_cast<size_t>(i)], text, ATTRS[attr], static_cast<short>(pair), &pair);
    }
    mvwadd_wchnstr(stdscr, run.row, run.column, line.data(), run.length);
  }
}

void Display::place_cursor(const ScreenImage& image) {
  CursorLook look = cursor_look(image.cursor_shape);
  int row = image.cursor_row < image.rows ? image.cursor_row : image.rows - 1;
  int column = image.cursor_column < image.columns ? image.cursor_column : image.columns - 1;
  wmove(stdscr, row, column);
  bool changed = static_cast<int>(look) != drawn_cursor_;
  if (changed) {
    if (look == CursorLook::HIDDEN) {
      curs_set(0);
    } else {
      curs_set(has_cursor_styles_ || look == CursorLook::UNDERLINE ? 1 : 2);
    }
  }
  wnoutrefresh(stdscr);
  doupdate();
  if (changed && look != CursorLook::HIDDEN && has_cursor_styles_) {
    const char* seq =
        tiparm(cursor_style_.c_str(), look == CursorLook::BLOCK ? STYLE_BLOCK : STYLE_UNDERLINE);
    if (seq) write_raw(seq);
  }
  drawn_cursor_ = static_cast<int>(look);
}

}  // namespace pc::terminal
