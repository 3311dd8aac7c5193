// Reference for start-up, exit and memory: the least a full-screen ncursesw
// program does. It takes the terminal, draws a framed 80 x 25 screen with a
// status line, waits for one byte and gives the terminal back.
#include <curses.h>
#include <unistd.h>

#include <clocale>

int main() {
  std::setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  start_color();
  init_pair(1, COLOR_WHITE, COLOR_BLUE);
  attron(COLOR_PAIR(1));
  for (int r = 0; r < 25; ++r) mvhline(r, 0, ' ', 80);
  box(stdscr, 0, 0);
  mvaddstr(1, 30, "Reference screen");
  mvaddstr(21, 7, "LOG: OFF       FILENAME: REF.LOG");
  refresh();
  char c;
  (void)!read(0, &c, 1);
  endwin();
  return 0;
}
