// The scripted machine for tests: a virtual clock, a script of user input,
// the screen as last presented readable as text and attributes, MIDI captured as timed
// messages, files in a private temporary directory, and faults on demand.
//
//   pc::headless::Session m;               // installs itself behind pc::
//   m.script().key(KEY_F2).wait_ms(500).click(8, 14).key(KEY_ESC);
//   int code = m.run([] { program_main(m.program_path()); });
//
// Scripted input reaches the program only while it waits for input with an
// empty key buffer, as a user answers what is on the screen: one step each
// time, once the program has waited 20 virtual ms since it last did
// anything (so a keyboard flush on the way into a dialog never takes it).
// A click's release follows at the next poll and reaches the program once
// it has reacted to the press. When the script has run out and the program
// has waited for input 5 virtual seconds more, the run fails with
// ScriptExhausted naming the screen it was on (also when the program has not
// waited for input for an hour of virtual time).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/mpu401/mpu401.h"
#include "platform/mpu401/midi_sink.h"

namespace pc::headless {

// Thrown out of pc::exit to the harness: the program ended with code.
struct ProgramExit {
  int code;
};

// Thrown when the program waits for input and the script has nothing left.
struct ScriptExhausted : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Options {
  bool mono = false;            // monochrome adapter (mode 7, segment 0xB000)
  bool mouse = true;            // a mouse driver is installed
  enum class Midi { PRESENT, ABSENT, NONE_ATTACHED } midi = Midi::PRESENT;
  Mpu401Faults mpu_faults{};    // wrong acknowledge, slow to become ready
  // Local date and time at virtual time 0.
  int year = 2026, month = 12, day = 22, hours = 10, minutes = 30, seconds = 0, hundredths = 0;
  uint8_t dos_major = 6;
};

// What a file fault does and to which operations it applies.
enum class FileOp : uint8_t { OPEN, CREATE, READ, WRITE, CLOSE, SEEK, RENAME, DELETE, MKDIR, ANY };
enum class FaultKind : uint8_t {
  IO_ERROR,   // the call fails with EIO (critical error)
  READ_ONLY,  // EROFS (critical error: write-protected)
  DENIED,     // EACCES on writing (no critical error: a folder the user may not write)
  DISK_FULL,  // writes stop short (ENOSPC)
  VANISHED,   // the medium is gone (critical error: drive not ready)
};

// The BIOS key code of a character: printable ASCII with its US-keyboard scan
// code; CR or LF, TAB, BACKSPACE and ESC as their keys.
uint16_t key_code(char c);

class Script {
 public:
  Script& key(uint16_t code);                // one BIOS key code
  Script& text(const std::string& chars);    // printable ASCII, with real scan codes
  Script& type_ahead(const std::vector<uint16_t>& codes);  // all at once, into the buffer
  Script& click(int row, int column);        // left press, then release at the next poll
  Script& press(int row, int column);        // left button down
  Script& release(int row, int column);      // left button up
  Script& move(int row, int column);         // pointer moved (a drag while the button is down)
  Script& right_click(int row, int column);
  Script& wait_ms(uint32_t ms);              // let virtual time pass before the next step
  Script& ctrl_break();                      // Ctrl-Break key (INT 1Bh, a 0 key code)
  Script& sigint();                          // SIGINT from outside (INT 23h)
  Script& sigterm();                         // SIGTERM: orderly end
  Script& midi_in(std::vector<uint8_t> bytes);  // bytes arriving at the interface's MIDI IN
  // Runs f when reached (while the program waits for input), e.g. to read
  // the screen in the middle of a dialog, or to clear a file fault.
  Script& call(std::function<void()> f);
  bool empty() const;

  struct Step;
  std::vector<Step>& steps();

 private:
  std::vector<Step>* steps_ = nullptr;
  friend class Session;
};

// A session on the scripted machine: installed behind pc:: for the life of
// the object (its files removed at the end), and what the test reads of it.
// Each starts as a freshly loaded program does: every module's state is put
// back to its load-time values (platform/load_state.h), so nothing an earlier
// session in the same process left (a message table, a colour, a pointer to
// a caller's array) reaches it.
class Session {
 public:
  explicit Session(Options options = {});
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  Script& script();
  // Runs the program (or any code) until pc::exit; returns the exit code.
  // ScriptExhausted propagates (its text names the screen); the machine keeps
  // its state for inspection afterwards.
  int run(const std::function<void()>& program);

  // --- the screen as the machine last presented it (it presents what changed
  // at every poll and before every wait), not video memory itself
  // (tests read it through tests/support/shot.h).
  std::vector<uint8_t> cells() const;               // 25 * columns * 2 bytes
  uint16_t cursor_shape() const;
  int cursor_row() const;
  int cursor_column() const;
  bool screen_taken() const;  // a text mode has been set and not given back

  // --- time, output, MIDI
  uint64_t now_us() const;
  std::string stdout_text() const;
  const std::vector<MidiMessage>& midi() const;    // every message the sink received
  // Every byte written to a port, in order: {port, value}.
  struct PortWrite { uint16_t port; uint8_t value; };
  const std::vector<PortWrite>& port_writes() const;

  // --- files: the program lives in dir(); its path is dir() + "/UDA.EXE";
  // the user's configuration folder is dir() + "/config" (not made)
  std::string dir() const;
  std::string program_path() const;
  std::string path(const std::string& name) const;  // dir() + "/" + name
  void write_file(const std::string& name, const std::vector<uint8_t>& bytes);
  void write_file(const std::string& name, const std::string& bytes);
  bool file_exists(const std::string& name) const;
  std::vector<uint8_t> file_bytes(const std::string& name) const;
  std::string file_text(const std::string& name) const;
  // Faults: times = how many calls fail (0 = until cleared).
  void fault(const std::string& name, FileOp op, FaultKind kind, int times = 0);
  void clear_faults();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pc::headless
