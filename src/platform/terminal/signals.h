// Signals of the terminal program: termination and hang-up make the program
// leave as ESC leaves (a second one, or an alarm when leaving takes too
// long, ends it at once, and a third puts the terminal back and goes), an
// outside interrupt becomes an event, resizing and stop/continue reach the
// display, and a crash puts the terminal back before the default action.
// Handlers only set flags and wake the waiting poll.
#pragma once

#include <termios.h>

#include <string>

namespace pc::terminal::signals {

// Installs every handler (once) and the wake-up pipe.
void install();
// Readable when a signal arrived since the last take().
int wake_fd();
// The terminal has gone (its input ended): as a hang-up, unless the program
// is already on its way out.
void hang_up();
// Makes the wake-up pipe readable, as a signal does (async-signal-safe, and
// safe from any thread: MIDI IN arriving).
void wake_up();

// What arrived since the last call.
struct Pending {
  int interrupts = 0;   // SIGINT from outside
  bool resize = false;  // SIGWINCH
  bool stop = false;    // SIGTSTP
  bool resumed = false; // SIGCONT
};
Pending take();

// What a crash path writes and sets to put the terminal back (the screen
// is taken); disarm when it has been given back in order.
void arm_restore(int tty_fd, const std::string& reset, const termios& modes);
void disarm_restore();
// Puts the terminal back now; async-signal-safe, does nothing when disarmed.
void emergency_restore();

}  // namespace pc::terminal::signals
