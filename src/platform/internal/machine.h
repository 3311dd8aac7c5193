// The state of the one virtual PC and what its services (machine.cpp,
// video.cpp, keyboard.cpp, clock.cpp, mouse.cpp, poll.cpp, exit_list.cpp,
// ports.cpp) share among themselves. Nothing outside those files includes it.
#pragma once

#include <array>
#include <csignal>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/pc.h"

namespace pc::detail {

constexpr size_t KEY_BUFFER_SIZE = 15;  // what the BIOS buffer holds
constexpr int EXIT_LIST_SIZE = 32;
constexpr int CURSOR_PAGES = 8;

// Video memory as it is at power-on: blanks on light grey.
constexpr std::array<uint8_t, VIDEO_BYTES> blank_video() {
  std::array<uint8_t, VIDEO_BYTES> memory{};
  for (uint32_t i = 0; i < VIDEO_BYTES; i += 2) {
    memory[i] = 0x20;
    memory[i + 1] = 0x07;
  }
  return memory;
}
inline constexpr std::array<uint8_t, VIDEO_BYTES> BLANK_VIDEO = blank_video();

constexpr std::array<InterruptHandler, 256> unhooked_vectors() {
  std::array<InterruptHandler, 256> vectors{};
  for (InterruptHandler& v : vectors) v = iret;
  return vectors;
}

// Everything a power-on puts back: each initialiser is the power-on value;
// power_on sets the few that come from the backend and its configuration.
struct PowerOnState {
  bool device_shut = false;

  // Video.
  std::array<uint8_t, VIDEO_BYTES> colour_memory = BLANK_VIDEO;
  std::array<uint8_t, VIDEO_BYTES> mono_memory = BLANK_VIDEO;
  uint8_t mode = 3, columns = 80, page = 0;
  uint16_t cursor_shape = 0x0607;
  uint8_t cursor_row[CURSOR_PAGES] = {}, cursor_column[CURSOR_PAGES] = {};
  bool screen_taken = false;
  std::vector<uint8_t> shown;  // what was last presented
  uint16_t shown_shape = 0;
  uint8_t shown_row = 0, shown_column = 0, shown_mode = 0;
  bool shown_valid = false;

  // Keyboard.
  std::deque<uint16_t> keys;     // the BIOS buffer
  std::deque<uint16_t> pending;  // arrived while the buffer was full
  int breaks_pending = 0, ctrl_c_pending = 0;

  // Timer.
  int64_t start_local_us = 0;
  uint64_t since_midnight_at_start = 0;
  uint64_t ticks_delivered = 0;  // ticks counted from local midnight before start
  // When the tick routine last changed the screen (a tick since midnight,
  // 0 for never) and the shortest of the last gaps between such changes:
  // an idle machine sleeps until the next change is due.
  uint64_t tick_drawn_at = 0;
  uint64_t tick_draw_gaps[4] = {};
  // The program read the clock since its last wait: it waits for time to
  // pass (a held button's repeat, a time-out), so the wait ends at the next tick.
  bool clock_read = false;
  int interrupt_depth = 0;       // >0 while an interrupt-time routine runs

  // Mouse.
  bool mouse = false;
  int pointer_level = -1;  // visible at 0
  uint16_t buttons = 0, x = 320, y = 100;
  uint16_t handler_mask = 0;
  MouseEventHandler handler = nullptr;
  std::deque<InputEvent> mouse_events;
  // After a button change the next one waits until the program has reacted
  // (it polls with nothing new), as a real button is held for a while.
  bool button_hold = false;
  int polls_since_change = 0;

  std::array<InterruptHandler, 256> vectors = unhooked_vectors();

  void (*exit_list[EXIT_LIST_SIZE])() = {};
  int exit_count = 0;
  bool exiting = false;
  bool shut_down = false;  // emergency shutdown done
  std::string held_stdout;

  // Idle.
  uint64_t activity = 1, activity_at_last_poll = 0;
  uint64_t program_active_at = 0;  // last activity of the program itself or of input
  // The hundredths of day the last two time-of-day reads returned: only a
  // program that has seen the same hundredth twice is waiting for the next.
  int64_t seen_hundredth[2] = {-1, -1};
  int busy_polls = 0;              // polls since the last wait
  bool busy_wait = false;          // the current wait was forced by busy polling
  uint32_t wakes_seen = 0;         // wake_machine calls the idle logic has seen
  uint64_t last_advance = UINT64_MAX;

  std::string program_path;
  std::string config_directory;

  std::vector<InputEvent> events;  // scratch for poll_input
};

// The machine: what install_backend put behind it, and its power-on state.
struct Machine : PowerOnState {
  std::unique_ptr<Backend> owned;
  Backend* be = nullptr;
  MachineConfig config;
  std::unique_ptr<FaultInjector> faults;
  std::unique_ptr<PortDevice> device;
};

// The machine (made, with no backend, at the first use).
Machine& M();
// The machine when it has been made, else nullptr (for signal time).
Machine* installed_machine();

// Set from a signal handler or by input: the next check ends the program
// with 128 + this signal.
extern volatile std::sig_atomic_t terminate_signal;
// Set from a signal handler or by input: the program is leaving as ESC
// leaves, and its exit code will be 128 + this signal.
extern volatile std::sig_atomic_t leave_signal;

// ---- poll.cpp
// The backend wake_machine wakes (nullptr while none is installed).
void set_waking_backend(Backend* backend);

// ---- machine.cpp
// Puts the machine back to its power-on state for the installed backend.
void power_on(Machine& m);
// Something changed: the next poll returns at once instead of waiting.
// by_program: the program itself (or arriving input) did it, not the tick.
void touch(Machine& m, bool by_program = true);

// ---- video.cpp
// Presents the screen when it changed since the last present (or always
// when forced); a change counts as activity, of the program unless the
// tick routine made it.
void present(Machine& m, bool force, bool by_program = true);

// ---- keyboard.cpp
void push_key(Machine& m, uint16_t code);

// ---- clock.cpp
// Sets the clock going from the local time at machine time 0.
void start_clock(Machine& m, int64_t start_local_us);
// The ticks since local midnight at machine time now.
uint64_t abs_ticks(const Machine& m, uint64_t now);
// The machine time of the next tick after now.
uint64_t next_tick_us(const Machine& m, uint64_t now);
// Until when an idle wait that began at now may sleep: the next tick when
// the program reads the clock, the tick at which the tick routine's next
// change on screen is due when one is installed, else a long while (input,
// a signal or the program's own deadline end it sooner).
uint64_t wake_at_us(const Machine& m, uint64_t now);
// Runs the tick routine for the ticks that fell due.
void deliver_ticks(Machine& m);

// ---- mouse.cpp
// INT 33h entry when a mouse is present.
void mouse_entry(Regs& regs);
// Mouse events up to and including the first button change.
void deliver_mouse(Machine& m);
// Lets a held button change through; true when one was delivered.
bool release_held_button(Machine& m);
// Queues the release of every button that is down once the queue has run.
void release_buttons(Machine& m);

// ---- poll.cpp
// Counts interrupt-time routines while they run.
struct InterruptScope {
  Machine& m;
  explicit InterruptScope(Machine& mm) : m(mm) { ++m.interrupt_depth; }
  ~InterruptScope() { --m.interrupt_depth; }
};
void call_interrupt(Machine& m, uint8_t number, bool by_program = true);
// The start of every poll service: input, due interrupts, the clock for the
// port device, and the screen.
void poll_begin(Machine& m);
void poll_end(Machine& m);
// Whether the program polls with nothing new since its last poll, so the
// poll may block; a held button change is delivered instead of blocking.
bool idle(Machine& m);
// Presents the screen, blocks until input or deadline, then takes what came.
void idle_wait(Machine& m, uint64_t deadline, WaitReason why);
// Entry of a service that changes what the program sees.
void non_poll_entry(Machine& m);

// ---- exit_list.cpp
// Ends the program at once when termination was requested.
void check_terminate(Machine& m);
// Gives the screen back, writes what standard output held, ends.
[[noreturn]] void finish(Machine& m, int code);

// ---- ports.cpp
// Tells the port device the clock when it moved.
void advance_device(Machine& m);
// Every note off and the device closed, once.
void shutdown_device(Machine& m);

}  // namespace pc::detail
