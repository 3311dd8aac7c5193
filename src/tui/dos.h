// DOS file wrappers with one result convention (0 success; a DOS error code,
// 29 short write, 30 short read, 255 file too big; -1 a critical error not
// retried), whole-file read and write, date and time, a delay in hundredths
// of a second, and grouped decimal formatting.
#pragma once

#include <cstdint>

// Set by the critical-error handler during a DOS call (1: not retried);
// cleared on entry to every file wrapper and consumed by it.
extern volatile int16_t critical_error_flag;

int16_t dos_open(const char* path, uint16_t* handle_out, int16_t mode);  // mode 0 r, 1 w, 2 rw
int16_t dos_create(const char* path, uint16_t* handle_out, int16_t attributes);  // truncates
// Creates a file only if there is none of that name yet (80 when there is).
int16_t dos_create_new(const char* path, uint16_t* handle_out, int16_t attributes);
int16_t dos_close(uint16_t handle);
int16_t dos_read(uint16_t handle, void* buffer, uint16_t count);         // 30 when short
// 29 when short; *done_out (when given) gets the count that was written.
int16_t dos_write(uint16_t handle, const void* buffer, uint16_t count, uint16_t* done_out = nullptr);
// (dos_write of 0 bytes truncates the file at the current position.)
// Length, position kept; 0xFFFFFFFF on failure and for a file of 4 GiB or more.
uint32_t dos_file_size(uint16_t handle);
// Moves the file pointer by offset from origin: 0 the start, 1 the current
// position, 2 the end; the last two work on files of any length. The new
// position goes to *position_out when given (0xFFFFFFFF past 4 GiB - 1).
int16_t dos_seek(uint16_t handle, int32_t offset, int16_t origin = 0, uint32_t* position_out = nullptr);
// Locks (or unlocks) a whole file, whatever its length, against other
// programs: 33 while another holds it, 1 when the file system keeps no locks.
int16_t dos_lock_file(uint16_t handle);
int16_t dos_unlock_file(uint16_t handle);
// The full name of the file path stands for, a symbolic link followed to
// the file it points at, in out (size bytes); result as dos_open.
int16_t dos_true_name(const char* path, char* out, uint16_t size);
// Renames a file, replacing one that has the new name; result as dos_open.
int16_t dos_rename(const char* from, const char* to);
// Deletes a file; result as dos_open.
int16_t dos_delete(const char* path);
// Makes one directory; 0 or an error code (5 when it is there already).
int16_t dos_make_directory(const char* path);
// Reads a whole file; *size_inout is the capacity on entry, the length read after.
int16_t file_read_whole(const char* path, void* buffer, uint16_t* size_inout);
// The attribute files are created with.
constexpr int16_t FILE_ARCHIVE = 0x20;
// Creates (or truncates) a file and writes length bytes.
int16_t file_write_whole(const char* path, const void* buffer, uint16_t length);
// Writes length bytes to a file just created and closes it (the handle stays
// open after a cancelled critical error).
int16_t file_write_and_close(uint16_t handle, const void* buffer, uint16_t length);

struct DosDate {
  int16_t weekday;  // 0 = Sunday
  int16_t day;      // 1-31
  int16_t month;    // 1-12
  int16_t year;
};
struct DosTime {
  int16_t hours, minutes, seconds, hundredths;
  char time_text[6];  // "hh:mm"
};
DosDate* dos_get_date();    // fills and returns the one DosDate
char* dos_get_time();       // fills the one DosTime; returns its time_text
DosTime* dos_time();        // the DosTime the last dos_get_time filled

// Waits count hundredths of a second of the time of day (midnight included).
void delay_hundredths(uint16_t count);

// The character put between groups of three digits (',').
extern char thousands_separator;
// Writes value in decimal with thousands separators into buffer (>= 15 bytes).
char* format_grouped(int32_t value, char* buffer);

// The DOS major version (30h), as the run-time start-up reports it.
int16_t dos_major_version();
// Writes text to standard output (before the screen is taken or after it is
// given back; meanwhile it is held until then).
void dos_print(const char* text);
// Ends the program with code (4Ch): the exit list runs, then the end.
[[noreturn]] void dos_exit(int16_t code);

// Puts this module's state back to its load-time values.
void dos_state_reset();
