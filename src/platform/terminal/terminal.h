// The real terminal behind the virtual PC: screen through ncursesw, keys and
// mouse from our own decoder, a monotonic clock, sleeps in poll().
#pragma once

namespace pc::terminal {

// Creates the terminal backend, installs it behind the machine and sets up
// the signal handlers. Call first thing in main. UDA_DISPLAY=mono makes the
// display monochrome.
void install();

// The version of the curses library that draws the screen ("ncurses 6.4").
const char* library_version();

}  // namespace pc::terminal
