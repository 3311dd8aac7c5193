// Reference for idle CPU and wake-ups, start-up, exit and memory: the least
// a full-screen ncursesw program does. It takes the terminal, draws a framed
// 80 x 25 screen with a status line, blocks until a key comes (a lone ESC
// waits the same time-out as UDA's for the rest of a sequence) and gives the
// terminal back.
#include <curses.h>

#include <clocale>

int main() {
  std::setlocale(LC_ALL, "");
  set_escdelay(25);  // UDA's ESC_TIMEOUT_US
  initscr();
  raw();
  noecho();
  keypad(stdscr, TRUE);
  start_color();
  init_pair(1, COLOR_WHITE, COLOR_BLUE);
  attron(COLOR_PAIR(1));
  for (int r = 0; r < 25; ++r) mvhline(r, 0, ' ', 80);
  box(stdscr, 0, 0);
  mvaddstr(1, 30, "Reference screen");
  mvaddstr(21, 7, "LOG: OFF       FILENAME: REF.LOG");
  refresh();
  while (getch() != 27) {
  }
  endwin();
  return 0;
}
