// The interrupt vectors the program takes over: the DOS critical error
// (a RETRY/CANCEL dialog), Ctrl-Break and Ctrl-C (ignored), and the timer
// tick (an application routine, never re-entered).
#pragma once

#include <cstdint>

namespace pc {
struct Regs;
}

// Points the critical-error vector at critical_error_handler.
void critical_error_install();
// The critical-error vector: DI low byte = error code, AX = device info; AX := action.
void critical_error_handler(pc::Regs& regs);
// The dialog; returns the action for DOS: 0 ignore, 1 retry, 2 abort, 3 fail.
int16_t critical_error_dialog(int16_t error_code, uint16_t device_info);

// While one of these lives, a critical error fails its call at once, without
// the dialog (the call returns -1): for work on a file of the program's own
// that the user never hears of and that has a way round its failure.
class QuietCriticalErrors {
 public:
  QuietCriticalErrors();
  ~QuietCriticalErrors();
  QuietCriticalErrors(const QuietCriticalErrors&) = delete;
  QuietCriticalErrors& operator=(const QuietCriticalErrors&) = delete;

 private:
  void (*saved_)(pc::Regs&);
};

// Hooks Ctrl-Break and Ctrl-C to break_handler; -1 (nothing hooked) when the
// exit list is full.
int16_t break_install();
void break_restore();                 // puts the saved Ctrl-Break vector back
void break_handler(pc::Regs& regs);   // returns at once, changing nothing

// A routine called on every timer tick.
using TickRoutine = void (*)();
void tick_install(TickRoutine routine);  // ignored while a routine is installed
void tick_remove();                      // puts the saved tick vector back
void tick_handler(pc::Regs& regs);       // chains, then calls the routine unless busy

// Puts this module's state back to its load-time values.
void vectors_state_reset();
