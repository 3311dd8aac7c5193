// A shot of the screen: the image the headless machine last presented, kept
// to be read as text and attributes. Tests read what a user would see, so a
// fault in the machine's diff and present path shows in them too.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/headless/headless.h"
#include "platform/pc.h"

struct Shot {
  static constexpr int ROWS = 25;
  int columns = 80;
  std::vector<uint8_t> cells;  // ROWS * columns * 2 bytes (character, attribute)
  uint16_t cursor_shape = 0;
  int cursor_row = 0, cursor_column = 0;

  // The character and the attribute of a cell; 0 off the screen.
  uint8_t ch(int row, int column) const { return byte(row, column, 0); }
  uint8_t attr(int row, int column) const { return byte(row, column, 1); }
  // n cells from (row, column) as UTF-8 glyphs.
  std::string text(int row, int column, int n) const {
    std::string out;
    for (int c = column; c < column + n; ++c) out += cp437::utf8(ch(row, c));
    return out;
  }
  std::string row(int r) const { return text(r, 0, columns); }
  // The rows joined by '\n', for searching and for failure messages.
  std::string all() const {
    std::string out;
    for (int r = 0; r < ROWS; ++r) out += (r ? "\n" : "") + row(r);
    return out;
  }
  bool shows(const std::string& s) const { return all().find(s) != std::string::npos; }
  // Whether the UTF-8 text s stands at (row, column).
  bool shows_at(int row, int column, const std::string& s) const { return text(row, column, glyphs(s)) == s; }
  // The cells a UTF-8 text takes.
  static int glyphs(const std::string& utf8) {
    int n = 0;
    for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
    return n;
  }

  // The image as the machine last presented it, without a poll (from any
  // thread, as the watchdog of a stuck run does).
  static Shot of(const pc::headless::Session& m) {
    Shot s;
    s.cells = m.cells();
    s.columns = static_cast<int>(s.cells.size() / (2 * ROWS));
    s.cursor_shape = m.cursor_shape();
    s.cursor_row = m.cursor_row();
    s.cursor_column = m.cursor_column();
    return s;
  }

 private:
  uint8_t byte(int row, int column, int which) const {
    if (row < 0 || row >= ROWS || column < 0 || column >= columns) return 0;
    const size_t at = static_cast<size_t>((row * columns + column) * 2 + which);
    return at < cells.size() ? cells[at] : 0;
  }
};

// What the user sees now. A poll service first (as the program's next look
// at the clock or the keyboard would) presents what changed since the last
// presentation; inside a script step the machine has just presented.
inline Shot shot(const pc::headless::Session& m) {
  (void)pc::bios_ticks();
  return Shot::of(m);
}

// A script step that keeps what the user sees at that moment in out.
inline std::function<void()> keep_shot(const pc::headless::Session& m, Shot& out) {
  return [&m, &out] { out = shot(m); };
}

// s without the spaces at either end.
inline std::string trim(const std::string& s) {
  const auto a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}
