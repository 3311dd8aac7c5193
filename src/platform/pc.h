// The services of the PC the program believes it runs on: video BIOS and
// video memory, keyboard BIOS and the tick counter, the mouse driver, DOS
// files, clock and interrupt vectors, I/O ports and the exit list.
//
// Everything runs on one thread. Interrupt-time routines (the timer tick, the
// mouse event handler, break and critical-error handlers) are called from
// inside the "poll" services marked below, never nested, so the program's
// polling loops see them exactly as they would on the real machine. When the
// program keeps polling and nothing changes, those services sleep until input
// or the next tick is due, so busy loops do not burn a core.
#pragma once

#include <cstdint>

namespace pc {

// ---- Registers handed to interrupt handlers --------------------------------
struct Regs {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
};
using InterruptHandler = void (*)(Regs&);

constexpr uint8_t INT_TIMER_TICK = 0x1C;     // called on every timer tick
constexpr uint8_t INT_CTRL_BREAK = 0x1B;     // Ctrl-Break (key or signal)
constexpr uint8_t INT_CTRL_C = 0x23;         // Ctrl-C (key) and SIGINT
constexpr uint8_t INT_CRITICAL_ERROR = 0x24; // hard file error during a DOS call
constexpr uint8_t INT_MOUSE = 0x33;          // mouse driver entry

// The handler every unhooked vector points at; "does nothing and returns",
// as an IRET would. The mouse vector points here when no mouse is present.
void iret(Regs&);

// ---- Video ------------------------------------------------------------------
constexpr uint16_t SEGMENT_COLOUR = 0xB800;
constexpr uint16_t SEGMENT_MONO = 0xB000;
constexpr uint32_t VIDEO_BYTES = 0x8000;  // four 80-column pages, or eight 40-column

// Video memory behind a segment (0xB800 or 0xB000): VIDEO_BYTES bytes, cells
// as (character, attribute) byte pairs. The other segment's memory exists but
// is not displayed. Writes are picked up at the next poll service.
uint8_t* video_memory(uint16_t segment);

// INT 10h 0Fh: current mode (3 colour, 7 mono), columns and active page.
uint8_t video_get_mode(uint8_t& columns, uint8_t& page);
// INT 10h 00h: set a text mode (3 or 7): clears page 0 and homes the cursor.
// The first call takes over the terminal.
void video_set_mode(uint8_t mode);
// INT 10h 1A00h: display combination; returns AL (0x1A when a VGA answers).
uint8_t video_display_combination();
// INT 10h 12h BL=10h: EGA information; returns BL (0x10 when there is no EGA).
uint8_t video_ega_info();
// BIOS data byte 0040:0084: rows on screen minus one (24).
uint8_t video_rows_byte();
// INT 10h 01h / 03h: cursor shape as start line << 8 | end line (0x2000 hidden).
void video_set_cursor_shape(uint16_t shape);
uint16_t video_get_cursor_shape();
// INT 10h 02h / 03h: cursor position on a page.
void video_set_cursor_position(uint8_t page, uint8_t row, uint8_t column);
void video_get_cursor_position(uint8_t page, uint8_t& row, uint8_t& column);

// ---- Keyboard and timer (poll services) --------------------------------------
// INT 16h 01h: true when a key is waiting; its code (scan << 8 | ascii, 0 for
// Ctrl-Break) is stored in code and the key stays in the buffer.
bool keyboard_peek(uint16_t& code);
// INT 16h 00h: waits for a key and takes it out of the buffer.
uint16_t keyboard_read();
// BIOS tick counter 0040:006C: ticks since midnight, 18.2065 a second,
// wrapping to 0 at 0x1800B0.
uint32_t bios_ticks();

// ---- Mouse driver (INT 33h) ---------------------------------------------------
// Positions are virtual pixels: column * 8 (column * 16 on 40 columns), row * 8.
constexpr uint16_t MOUSE_MOVED = 0x01, MOUSE_LEFT_DOWN = 0x02, MOUSE_LEFT_UP = 0x04,
                   MOUSE_RIGHT_DOWN = 0x08, MOUSE_RIGHT_UP = 0x10;
using MouseEventHandler = void (*)(uint16_t mask, uint16_t buttons, uint16_t x, uint16_t y);

// Function 00h: resets the driver (pointer hidden, handler removed); returns
// 0xFFFF when a mouse is installed, 0 when not.
uint16_t mouse_reset();
void mouse_show();  // function 01h (counted against hides)
void mouse_hide();  // function 02h
// Function 03h (a poll service): buttons (bit 0 left, bit 1 right) and position.
void mouse_get_status(uint16_t& buttons, uint16_t& x, uint16_t& y);
void mouse_set_position(uint16_t x, uint16_t y);  // function 04h
// Function 0Ch: the handler is called with the events of mask from inside
// poll services, at most one button change per call.
void mouse_set_handler(uint16_t mask, MouseEventHandler handler);

// ---- DOS ----------------------------------------------------------------------
// File calls return 0 on success or a DOS error code (2 not found, 3 path not
// found, 4 no handles, 5 access denied, 6 invalid handle, 83 fail on INT 24h).
// Names may use '\' or '/', and match existing files case-insensitively.
// Only regular files open: any other kind of file (a FIFO, a device) is
// refused with 5, and no open ever blocks.
// A hard error (EIO, EROFS, a vanished medium) calls INT 24h while the call is
// in progress; retry repeats the call, ignore makes it return success having
// transferred nothing, fail returns 83, abort ends the program.
uint16_t dos_open(const char* path, uint8_t mode, uint16_t& handle);  // 3Dh; mode 0 r, 1 w, 2 rw
uint16_t dos_create(const char* path, uint16_t attributes, uint16_t& handle);  // 3Ch
// 5Bh: creates a file that must not exist yet (80 when it does).
uint16_t dos_create_new(const char* path, uint16_t attributes, uint16_t& handle);
uint16_t dos_close(uint16_t handle);                                           // 3Eh
uint16_t dos_read(uint16_t handle, void* buffer, uint16_t count, uint16_t& done);          // 3Fh
uint16_t dos_write(uint16_t handle, const void* buffer, uint16_t count, uint16_t& done);   // 40h
// (A write of 0 bytes truncates the file at the current position, as on DOS.)
// 42h: whence 0 start, 1 current, 2 end; the new position goes to position.
// Files may be longer than 32 bits can count: the pointer moves all the same,
// and a position past 4 GiB - 1 reads as POSITION_PAST_32_BITS.
uint16_t dos_seek(uint16_t handle, uint8_t whence, int32_t offset, uint32_t& position);
constexpr uint32_t POSITION_PAST_32_BITS = 0xFFFFFFFF;
// 5Ch: function 0 locks, 1 unlocks length bytes from offset against other
// programs (33 while another holds a part of them; 1 when the file system
// keeps no locks). A region reaching the last 32-bit position reaches past
// any end. Closing the handle lets its locks go.
uint16_t dos_lock(uint16_t handle, uint8_t function, uint32_t offset, uint32_t length);
// 60h: the full name of the file path stands for, in out (size bytes with
// its NUL): the host path, the last name matched to an existing file, and a
// symbolic link followed to the file it points at (which need not exist
// yet). 3 when the directory is not there or the name does not fit.
uint16_t dos_true_name(const char* path, char* out, uint16_t size);
// 56h: renames a file; a file that already has the new name is replaced in
// the same step, so a file rewritten beside its old copy is never missing.
uint16_t dos_rename(const char* from, const char* to);
// 41h: deletes a file.
uint16_t dos_delete(const char* path);
// 39h: makes a directory.
uint16_t dos_make_directory(const char* path);

struct DosDateTime {
  uint8_t weekday = 0, day = 1, month = 1;  // weekday 0 = Sunday
  uint16_t year = 1980;
  uint8_t hours = 0, minutes = 0, seconds = 0, hundredths = 0;
};
// 2Ah and 2Ch (a poll service): date and time of day from one snapshot.
DosDateTime dos_get_date_time();
uint8_t dos_major_version();        // 30h: 3 or later
const char* dos_program_path();     // the absolute path of the executable
// The folder of this user's configuration files ("" when there is none).
const char* user_config_directory();
InterruptHandler dos_get_vector(uint8_t number);              // 35h
void dos_set_vector(uint8_t number, InterruptHandler handler); // 25h

// ---- Standard output and the end of the program ----------------------------
// Writes to standard output (before the terminal is taken or after it is
// given back; while the screen is taken the text is held until then).
void stdout_write(const char* text);
// Registers a routine to run at exit, last registered first; -1 when full.
int exit_register(void (*routine)());
// Runs the exit list, gives the terminal back, closes the MIDI sink and ends
// the program with code. On the headless machine it ends the scripted run.
[[noreturn]] void exit(int code);

// ---- I/O ports ----------------------------------------------------------------
// 0x330/0x331 reach the MIDI interface when one is attached; every other port
// (and those, when none is) reads 0xFF. Port reads never sleep.
uint8_t port_in(uint16_t port);
void port_out(uint16_t port, uint8_t value);

}  // namespace pc
