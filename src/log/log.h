// The session log: a plain ASCII file named in the settings, holding a
// header when it is created, a line at the start and at the end of every
// session, and a result block for every exercise run. All output goes
// through log_write; failures are shown as messages 1001-1003 and a log that
// cannot be opened is switched off.
#pragma once

#include <cstdint>

// Opens (or creates, with its header) the log named in the settings when the
// log is switched on and none is open, and writes the session line. On a
// failure shows its message, closes what it opened and switches the log off.
// Returns 0 or the failing result.
int16_t log_open();
// Appends length bytes to the open log; 0 (and nothing written) when no log
// is open. A failed write shows message 1003, takes back the part of the text
// that reached the file, and returns the file result; the log stays open.
int16_t log_write(const char* text, uint16_t length);
// Writes the session-end line (ending in 0x1A) and closes the log, if open.
int16_t log_close();
// 1 while a log file is open.
int16_t log_is_open();

// The figures of one exercise run, as its result block shows them.
struct LogRunFigures {
  int16_t right;
  int16_t tries;
  int16_t retries;
  uint16_t hours, minutes, seconds;  // elapsed time of the run
};

// The result block of each exercise, written to the open log with one
// log_write per piece. Range, note duration, scale, chord types and the
// reference flag come from the current settings. Nothing is written when
// tries is 0 or less. Each returns 0 or the first failing write's result.
int16_t log_melodic_block(const LogRunFigures& run);
int16_t log_harmonic_block(const LogRunFigures& run);
int16_t log_three_note_block(const LogRunFigures& run);
int16_t log_four_note_block(const LogRunFigures& run);
int16_t log_random_block(const LogRunFigures& run);

// Day names by DOS weekday (0 = Sunday) and month names by month 1-12
// (entry 0 is empty), as the log writes them.
extern const char* const day_names[7];
extern const char* const month_names[13];

// Closes nothing; forgets the open log (for tests that start a new run).
void log_state_reset();
