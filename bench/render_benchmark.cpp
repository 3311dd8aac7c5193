// CPU cost of a full-screen change drawn on the terminal: every one of the
// 2000 cells changes character and attribute. The display of the program
// (diff, code page 437 glyphs, attribute styles, ncursesw) beside the
// least ncursesw itself needs for the same change (the cells handed over
// ready-made, one refresh).
//
// Runs on the controlling terminal (bench/run starts it in a tmux pane).
#include <benchmark/benchmark.h>
#include <curses.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/terminal/display.h"

namespace {

constexpr int ROWS = 25, COLUMNS = 80;

// Two screens that differ in every cell: box and block characters, letters,
// and a different colour for each.
std::vector<uint8_t> screen(int phase) {
  std::vector<uint8_t> cells(ROWS * COLUMNS * 2);
  for (int i = 0; i < ROWS * COLUMNS; ++i) {
    cells[size_t(i) * 2] = static_cast<uint8_t>(phase == 0 ? 0xB0 + i % 48 : 'A' + i % 26);
    cells[size_t(i) * 2 + 1] = static_cast<uint8_t>(phase == 0 ? 0x1F + i % 7 : 0x70 + i % 9);
  }
  return cells;
}

void BM_DisplayFullScreenChange(benchmark::State& state) {
  const std::vector<uint8_t> a = screen(0), b = screen(1);
  pc::terminal::Display display;
  std::string error;
  if (!display.take(false, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  pc::ScreenImage image;
  image.cursor_shape = 0x2000;
  bool flip = false;
  for (auto _ : state) {
    image.cells = flip ? a.data() : b.data();
    display.present(image);
    flip = !flip;
  }
  display.release();
}
BENCHMARK(BM_DisplayFullScreenChange);

// The reference: ncursesw alone, each cell's character and colour pair
// prepared beforehand, one line call per row and one refresh.
void BM_CursesFullScreenChange(benchmark::State& state) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  FILE* tty = std::fopen("/dev/tty", "r+");
  if (tty == nullptr) {
    state.SkipWithError("no terminal");
    return;
  }
  SCREEN* sp = newterm(nullptr, tty, tty);
  if (sp == nullptr) {
    std::fclose(tty);
    state.SkipWithError("no terminal type");
    return;
  }
  set_term(sp);
  start_color();
  for (short pair = 1; pair < 64 && pair < COLOR_PAIRS; ++pair) init_pair(pair, pair % 8, pair / 8);
  std::vector<cchar_t> cells[2];
  for (int phase = 0; phase < 2; ++phase) {
    const std::vector<uint8_t> s = screen(phase);
    cells[phase].resize(ROWS * COLUMNS);
    for (int i = 0; i < ROWS * COLUMNS; ++i) {
      wchar_t text[2] = {static_cast<wchar_t>(cp437::TO_UNICODE[s[size_t(i) * 2]]), L'\0'};
      const short pair = static_cast<short>(1 + s[size_t(i) * 2 + 1] % 63);
      setcchar(&cells[phase][size_t(i)], text, A_NORMAL, pair, nullptr);
    }
  }
  int phase = 0;
  for (auto _ : state) {
    for (int r = 0; r < ROWS; ++r) mvwadd_wchnstr(stdscr, r, 0, cells[phase].data() + r * COLUMNS, COLUMNS);
    wrefresh(stdscr);
    phase = 1 - phase;
  }
  endwin();
  delscreen(sp);
  std::fclose(tty);
}
BENCHMARK(BM_CursesFullScreenChange);

}  // namespace

BENCHMARK_MAIN();
