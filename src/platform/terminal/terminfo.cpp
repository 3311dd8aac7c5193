/*
 * Asks terminfo about a terminal type by loading its entry as the current one, then frees it and
 * puts the previous entry back.
 */
#include "platform/terminal/terminfo.h"

#include <curses.h>
#include <term.h>

namespace pc::terminal {

bool terminal_type_usable(const char* name, int fd) {
  if (name == nullptr || *name == '\0') return false;
  int status = 0;
  TERMINAL* previous = cur_term;
  if (setupterm(name, fd, &status) != OK) return false;
  const char* cup = tigetstr("cup");
  bool usable = cup != nullptr && cup != reinterpret_cast<char*>(-1) && *cup != '\0';
  del_curterm(cur_term);
  set_curterm(previous);
  return usable;
}

}  // namespace pc::terminal
