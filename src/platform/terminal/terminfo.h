// Questions to the terminfo database, kept apart from the display code
// because term.h defines a macro for every capability name.
#pragma once

namespace pc::terminal {

// Whether terminfo knows the terminal type and it can move the cursor
// anywhere (a full-screen picture needs both).
bool terminal_type_usable(const char* name, int fd);

}  // namespace pc::terminal
