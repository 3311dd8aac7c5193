#include "platform/terminal/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/machine.h"
#include "platform/terminal/output_capture.h"

// The sanitizers' hook for their own fatal reports (present only in such builds).
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace pc::terminal::signals {
namespace {

int wake[2] = {-1, -1};
volatile sig_atomic_t interrupts = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t stopped = 0;
volatile sig_atomic_t resumed = 0;
// SIGTERM and SIGHUP: how far the way out has gone (0 not asked, 1
// leaving in order, 2 ending at once), and the signal that asked first.
volatile sig_atomic_t way_out = 0;
volatile sig_atomic_t way_out_signal = 0;
volatile sig_atomic_t any = 0;  // one of the flags above is set

// The restore data for crash paths: plain storage, filled before arming.
constexpr size_t RESET_MAX = 512;
char reset_bytes[RESET_MAX];
size_t reset_length = 0;
termios reset_modes;
int reset_fd = -1;
volatile sig_atomic_t armed = 0;

// Signals whose default action ends the process abnormally.
constexpr int CRASH_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT,
                                 SIGQUIT, SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ};
// A stack for the crash handler, so that a stack overflow can still restore.
alignas(16) char crash_stack[64 * 1024];
struct sigaction previous[NSIG];

// How long leaving in order may take before the program ends at once, and
// how long that may take before the process just goes.
constexpr unsigned LEAVE_SECONDS = 3;
constexpr unsigned END_SECONDS = 2;

// One step further out: leave in order (the program unwinds as if ESC were
// pressed until it exits), then end at once at the next platform call, then
// put the terminal back and go. The alarm takes the next step when one does
// not come in time, as another signal would.
void step_out(int sig) {
  switch (way_out) {
    case 0:
      way_out = 1;
      way_out_signal = sig;
      pc::request_leave(sig);
      ::alarm(LEAVE_SECONDS);
      break;
    case 1:
      way_out = 2;
      pc::request_terminate(way_out_signal);
      ::alarm(END_SECONDS);
      break;
    default:
      emergency_restore();
      ::_exit(128 + way_out_signal);
  }
  wake_up();
}

void on_terminate(int sig) { step_out(sig); }

void on_alarm(int) {
  if (way_out != 0) step_out(way_out_signal);
}

void on_interrupt(int) {
  interrupts = interrupts + 1;
  wake_up();
}

void on_resize(int) {
  resized = 1;
  wake_up();
}

void on_stop(int) {
  stopped = 1;
  wake_up();
}

void on_continue(int) {
  resumed = 1;
  wake_up();
}

// On the way out of a crash: the terminal first (system calls only), then
// the MIDI device, so that no note is left sounding and a recording is
// complete. The device waits only so long for its own lock; should its sink
// hang all the same, the alarm ends the process.
void crash_restore() {
  static volatile sig_atomic_t silenced = 0;
  emergency_restore();
  if (silenced) return;
  silenced = 1;
  ::signal(SIGALRM, SIG_DFL);  // the alarm ends the process now, whatever was leaving
  ::alarm(3);
  if (PortDevice* device = pc::port_device()) device->shutdown();
}

void on_crash(int sig) {
  crash_restore();
  // Whatever handled it before (the default action, or a sanitizer's report).
  ::sigaction(sig, &previous[sig], nullptr);
  ::raise(sig);
}

void on_sanitizer_death() { crash_restore(); }

void handle(int sig, void (*handler)(int), int flags) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  ::sigaction(sig, &sa, &previous[sig]);
}

}  // namespace

void wake_up() {
  any = 1;
  if (wake[1] < 0) return;
  int saved = errno;
  char b = 1;
  ssize_t r = ::write(wake[1], &b, 1);  // a full pipe is awake already
  (void)r;
  errno = saved;
}

void install() {
  if (wake[0] >= 0) return;
  if (::pipe(wake) == 0) {
    for (int end : wake) {
      ::fcntl(end, F_SETFD, FD_CLOEXEC);
      ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
    }
  }
  handle(SIGTERM, on_terminate, SA_RESTART);
  handle(SIGHUP, on_terminate, SA_RESTART);
  handle(SIGALRM, on_alarm, SA_RESTART);
  handle(SIGINT, on_interrupt, SA_RESTART);
  handle(SIGWINCH, on_resize, SA_RESTART);
  handle(SIGTSTP, on_stop, SA_RESTART);
  handle(SIGCONT, on_continue, SA_RESTART);
  stack_t current;
  if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
    stack_t ours;
    std::memset(&ours, 0, sizeof ours);
    ours.ss_sp = crash_stack;
    ours.ss_size = sizeof crash_stack;
    ::sigaltstack(&ours, nullptr);
  }
  for (int sig : CRASH_SIGNALS) handle(sig, on_crash, SA_NODEFER | SA_ONSTACK);
  if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(on_sanitizer_death);
}

int wake_fd() { return wake[0]; }

void hang_up() {
  sigset_t all, old;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &old);
  if (way_out == 0) step_out(SIGHUP);
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

Pending take() {
  Pending p;
  if (!any) return p;
  if (wake[0] >= 0) {
    char buf[64];
    while (::read(wake[0], buf, sizeof buf) > 0) {
    }
  }
  // Each flag is read and cleared with the signal blocked, so none is lost.
  sigset_t all, old;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &old);
  any = 0;
  p.interrupts = interrupts;
  interrupts = 0;
  p.resize = resized;
  resized = 0;
  p.stop = stopped;
  stopped = 0;
  p.resumed = resumed;
  resumed = 0;
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  return p;
}

void arm_restore(int tty_fd, const std::string& reset, const termios& modes) {
  armed = 0;
  reset_length = reset.size() < RESET_MAX ? reset.size() : RESET_MAX;
  std::memcpy(reset_bytes, reset.data(), reset_length);
  reset_modes = modes;
  reset_fd = tty_fd;
  armed = 1;
}

void disarm_restore() { armed = 0; }

void emergency_restore() {
  if (armed) {
    armed = 0;
    size_t done = 0;
    while (done < reset_length) {
      ssize_t w = ::write(reset_fd, reset_bytes + done, reset_length - done);
      if (w <= 0) break;
      done += static_cast<size_t>(w);
    }
    ::tcsetattr(reset_fd, TCSANOW, &reset_modes);
  }
  capture::emergency_end();
}

}  // namespace pc::terminal::signals
