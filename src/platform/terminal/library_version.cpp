/*
 * Hands out the curses library's own version string, which callers must not free.
 */
#include <curses.h>

#include "platform/terminal/terminal.h"

namespace pc::terminal {

const char* library_version() { return curses_version(); }

}  // namespace pc::terminal
