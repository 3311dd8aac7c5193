// Standard output, the exit list and the end of the program: the orderly
// end (also after a signal asked to leave), the end at once a second signal
// asks for, and the emergency shutdown.
#include <cstdlib>
#include <string>

#include "platform/internal/machine.h"
#include "platform/machine.h"
#include "platform/pc.h"

namespace pc {
namespace detail {
namespace {

// Clears the exiting mark and a request to leave when the backend's end
// throws (the headless machine), so the machine can run again.
struct ExitingMark {
  Machine& m;
  explicit ExitingMark(Machine& mm) : m(mm) { m.exiting = true; }
  ~ExitingMark() {
    m.exiting = false;
    leave_signal = 0;
  }
};

[[noreturn]] void terminate_now(Machine& m, int code) {
  terminate_signal = 0;
  ExitingMark mark(m);
  finish(m, code);
}

}  // namespace

void finish(Machine& m, int code) {
  shutdown_device(m);
  if (m.screen_taken) {
    m.screen_taken = false;
    m.be->release_screen();
  }
  if (!m.held_stdout.empty()) {
    std::string text;
    text.swap(m.held_stdout);
    m.be->write_stdout(text);
  }
  m.be->end(code);
  std::abort();  // a backend's end never returns
}

void check_terminate(Machine& m) {
  const int sig = terminate_signal;
  if (sig != 0 && !m.exiting) terminate_now(m, 128 + sig);
}

}  // namespace detail

using detail::M;
using detail::Machine;

void request_leave(int signal_number) {
  if (detail::leave_signal == 0) detail::leave_signal = signal_number > 0 ? signal_number : SIGTERM;
}

void request_terminate(int signal_number) {
  detail::terminate_signal = signal_number > 0 ? signal_number : SIGTERM;
}

void emergency_shutdown() {
  // Never makes the machine: a signal may come before anything was installed.
  Machine* mp = detail::installed_machine();
  if (mp == nullptr) return;
  Machine& m = *mp;
  if (m.shut_down) return;
  m.shut_down = true;
  detail::shutdown_device(m);
  if (m.screen_taken) {
    m.screen_taken = false;
    m.be->release_screen();
  }
}

void stdout_write(const char* text) {
  Machine& m = M();
  detail::non_poll_entry(m);
  if (text == nullptr) return;
  if (m.screen_taken) {
    m.held_stdout += text;
  } else {
    m.be->write_stdout(text);
  }
}

int exit_register(void (*routine)()) {
  Machine& m = M();
  if (routine == nullptr || m.exit_count >= detail::EXIT_LIST_SIZE) return -1;
  m.exit_list[m.exit_count++] = routine;
  return 0;
}

void exit(int code) {
  Machine& m = M();
  detail::ExitingMark mark(m);
  // Left after a signal: the code says which, as the shell expects.
  if (detail::leave_signal != 0) code = 128 + detail::leave_signal;
  // Each routine is taken off the list before it runs, so a routine that
  // exits again does not run twice.
  while (m.exit_count > 0) {
    void (*routine)() = m.exit_list[--m.exit_count];
    routine();
  }
  detail::finish(m, code);
}

}  // namespace pc
