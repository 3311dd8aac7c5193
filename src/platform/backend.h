// What stands behind the virtual PC: a backend gives it a clock, a screen and
// input (the terminal, or the scripted headless machine), a configuration
// says what the program is told about itself, an optional fault injector
// makes file calls fail on demand; a port device answers at I/O ports (the
// emulated MIDI interface).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pc {

// One input event as the backend decodes it.
struct InputEvent {
  enum Kind : uint8_t {
    KEY,          // code = BIOS key code (scan << 8 | ascii); 0 is Ctrl-Break
    MOUSE,        // mask = MOUSE_* bits, buttons = state after the event, row/column = cell
    CTRL_BREAK,   // Ctrl-Break pressed: INT 1Bh, and a 0 code in the key buffer
    INTERRUPT,    // SIGINT from outside: INT 23h
    TERMINATE,    // SIGTERM / SIGHUP (code = the signal, 0 SIGTERM): the first leaves as ESC
                  // leaves; a second ends the program at once, restoring the terminal
  } kind = KEY;
  uint16_t code = 0;
  uint16_t mask = 0;
  uint16_t buttons = 0;
  uint16_t row = 0, column = 0;
};

// What the screen shows: the active page of video memory and the cursor.
struct ScreenImage {
  const uint8_t* cells = nullptr;  // rows * columns * 2 bytes (character, attribute)
  uint16_t rows = 25, columns = 80;
  bool mono = false;
  uint16_t cursor_shape = 0x0607;  // 0x2000 bit: hidden
  uint8_t cursor_row = 0, cursor_column = 0;
};

// Why a wait began: the headless machine fails a run whose script ran out
// while the program waits for the user, but lets time pass for delays.
// LEAVE: the program is on its way out after a signal and waits for nobody;
// a backend whose clock can jump lets it reach the deadline at once.
enum class WaitReason : uint8_t { INPUT, TIME, LEAVE };

// How the machine is set up behind a backend (read at install_backend).
struct MachineConfig {
  // Local wall-clock time at the backend's now_us() == 0, in microseconds
  // since 1970 plus the offset of local time; DOS time is this plus the
  // monotonic clock.
  int64_t start_local_us = 0;
  bool mono = false;               // monochrome display (mode 7 at start)
  bool mouse = false;              // a mouse driver is installed
  std::string program_path{};      // the program's own path ("" = the running executable)
  uint8_t dos_major = 6;           // the DOS major version reported to the program
  std::string working_directory{}; // where relative DOS names start ("" = the process's)
  // The user's configuration folder ("" = XDG_CONFIG_HOME, else ~/.config).
  std::string config_directory{};
  // Sees every byte the program writes to a port (none when empty).
  std::function<void(uint16_t port, uint8_t value)> port_watch{};
};

// The file calls a fault injector may make fail.
enum class FileCall : uint8_t { OPEN, CREATE, READ, WRITE, CLOSE, SEEK, RENAME, DELETE, MKDIR };

// Makes file calls fail on demand (the headless machine's file faults).
class FaultInjector {
 public:
  virtual ~FaultInjector() = default;
  // An errno to fail this file call with instead of making it (0 = none).
  // name is the last component of the file's name; writing tells whether the
  // call writes (write, create, open for writing).
  virtual int file_fault(const std::string& name, FileCall call, bool writing) = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Microseconds on a monotonic clock (virtual on the headless machine).
  virtual uint64_t now_us() = 0;
  // Takes the screen (called at the first text mode) and gives it back.
  virtual void take_screen(bool mono) = 0;
  virtual void release_screen() = 0;
  // Shows the screen image (after a diff, the terminal repaints what changed).
  virtual void present(const ScreenImage& image) = 0;
  // Collects input that is ready without waiting.
  virtual void poll_input(std::vector<InputEvent>& out) = 0;
  // Blocks until input arrives or deadline_us passes (then presents nothing
  // itself: the machine presents before waiting).
  virtual void wait(uint64_t deadline_us, WaitReason why) = 0;
  // From any thread: ends the wait in progress, or the next one, at once
  // (MIDI IN arrived). A backend whose input comes only from its own thread
  // needs nothing.
  virtual void wake() {}
  // Standard output (held while the screen is taken, written after release).
  virtual void write_stdout(const std::string& text) = 0;
  // Ends the process (terminal) or the scripted run (headless). Called after
  // the exit list ran and the screen was released.
  [[noreturn]] virtual void end(int code) = 0;
};

// A device at I/O ports (the emulated MIDI interface at 0x330/0x331).
class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual uint8_t in(uint16_t port) = 0;
  virtual void out(uint16_t port, uint8_t value) = 0;
  // Told the clock as it moves (for sinks that render in step with it).
  virtual void advance(uint64_t now_us) { (void)now_us; }
  // Every sounding note off, then the sink is closed and its file complete.
  virtual void shutdown() {}
};

}  // namespace pc
