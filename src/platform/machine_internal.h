// What the pieces of the virtual PC share among themselves, and what a
// backend may add to the Backend interface (the headless machine does).
#pragma once

#include <cstdint>
#include <string>

#include "platform/pc.h"

namespace pc::detail {

// The file calls a backend may make fail.
enum class FileCall : uint8_t { OPEN, CREATE, READ, WRITE, CLOSE, SEEK, RENAME, DELETE };

// Optional extras of a backend: a backend class that also derives from this
// is asked for them; otherwise the defaults below apply.
class BackendExtras {
 public:
  virtual ~BackendExtras() = default;
  // The program's own path (default: the running executable).
  virtual std::string program_path();
  // The DOS major version reported to the program.
  virtual uint8_t dos_major() { return 6; }
  // Microseconds past start_local_seconds() at now_us() == 0.
  virtual uint32_t start_local_fraction_us() { return 0; }
  // Directory that relative DOS names start from ("" = the process's).
  virtual std::string working_directory() { return ""; }
  // An errno to fail this file call with instead of making it (0 = none).
  // name is the last component of the file's name; writing tells whether the
  // call writes (write, create, open for writing).
  virtual int file_fault(const std::string& name, FileCall call, bool writing) {
    (void)name, (void)call, (void)writing;
    return 0;
  }
  // Sees every byte the program writes to a port.
  virtual void port_written(uint16_t port, uint8_t value) { (void)port, (void)value; }
};

// The extras of the installed backend (defaults when it has none).
BackendExtras& extras();

// Entry of a non-polling service: ends the program when termination was
// requested and counts the call as activity (it keeps the idle logic awake).
void service_entry();

// Machine time of the last thing the program did (a service that changes
// something, a key read, a change on screen) or of the last input that
// arrived; tick-time activity does not count. The program has been waiting
// since then.
uint64_t program_active_at();

// Whether the current wait comes from a program that keeps polling while it
// changes something on every turn (it waits for input all the same).
bool busy_wait();

// Whether the BIOS key buffer (and the queue behind it) is empty.
bool key_buffer_empty();

// Calls the critical-error vector as DOS does during a failing call and
// returns the action in AL (0 ignore, 1 retry, 2 abort, 3 fail); 3 when the
// vector was never hooked.
uint8_t raise_critical_error(uint16_t di, uint16_t ax);

// Closes every file the program opened (power-on state).
void dos_files_reset();

// Days since 1970-01-01 of a civil date, and back.
constexpr int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}
void civil_from_days(int64_t z, int64_t& y, unsigned& m, unsigned& d);

}  // namespace pc::detail
