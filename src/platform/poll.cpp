// The poll services' common steps and the idle logic that turns the
// program's polling loops into waits in the backend: input taken in, due
// interrupts delivered, and a wait only when the program polls with
// nothing new.
#include <atomic>

#include "platform/bios_keys.h"
#include "platform/internal/machine.h"
#include "platform/machine.h"
#include "platform/pc.h"

namespace pc::detail {
namespace {

// wake_machine calls, from any thread, and the backend they wake.
std::atomic<uint32_t> wakes{0};
std::atomic<Backend*> waking_backend{nullptr};

// A button change held after another one is let go after this many polls
// even when the program never goes idle.
constexpr int HOLD_POLLS = 1000;

// A program that polls this many times in a row and changes something each
// time (a loop that redraws while it waits) still waits now and then, so
// time passes and input can come.
constexpr int BUSY_POLLS = 1000;

// Takes what the backend has ready into the machine's queues.
void collect_input(Machine& m) {
  m.events.clear();
  m.be->poll_input(m.events);
  for (const InputEvent& e : m.events) {
    switch (e.kind) {
      case InputEvent::KEY:
        if (e.code == 0) {
          ++m.breaks_pending;
          push_key(m, 0);
        } else {
          push_key(m, e.code);
        }
        break;
      case InputEvent::CTRL_BREAK:
        ++m.breaks_pending;
        push_key(m, 0);
        break;
      case InputEvent::MOUSE:
        if (m.mouse) m.mouse_events.push_back(e);
        break;
      case InputEvent::INTERRUPT:
        ++m.ctrl_c_pending;
        break;
      case InputEvent::TERMINATE:
        // The first asks to leave; another, while leaving, ends at once.
        if (leave_signal == 0) {
          pc::request_leave(e.code);
        } else {
          pc::request_terminate(e.code);
        }
        break;
    }
  }
  m.events.clear();
  check_terminate(m);
}

void deliver_interrupts(Machine& m) {
  if (m.interrupt_depth > 0) return;
  while (m.breaks_pending > 0) {
    --m.breaks_pending;
    call_interrupt(m, INT_CTRL_BREAK);
  }
  while (m.ctrl_c_pending > 0) {
    --m.ctrl_c_pending;
    // An unhooked Ctrl-C vector ends the program, as DOS's own handler does.
    if (m.vectors[INT_CTRL_C] == iret) {
      terminate_signal = SIGINT;
      check_terminate(m);
    }
    call_interrupt(m, INT_CTRL_C);
  }
  deliver_ticks(m);
  deliver_mouse(m);
}

}  // namespace

void poll_begin(Machine& m) {
  check_terminate(m);
  collect_input(m);
  if (m.interrupt_depth > 0) return;
  if (m.button_hold && ++m.polls_since_change >= HOLD_POLLS) m.button_hold = false;
  deliver_interrupts(m);
  advance_device(m);
  present(m, false);
}

bool idle(Machine& m) {
  if (m.interrupt_depth > 0) return false;
  // Input came from another thread since the last look: the program polls
  // once more before it waits, so a wake taken just before the wait is
  // never lost.
  const uint32_t woken = wakes.load(std::memory_order_acquire);
  if (woken != m.wakes_seen) {
    m.wakes_seen = woken;
    return false;
  }
  if (m.activity != m.activity_at_last_poll) {
    if (m.busy_polls < BUSY_POLLS) return false;
    m.busy_wait = true;
  }
  if (release_held_button(m)) {
    m.busy_wait = false;
    return false;
  }
  return true;
}

void poll_end(Machine& m) {
  m.activity_at_last_poll = m.activity;
  ++m.busy_polls;
}

void idle_wait(Machine& m, uint64_t deadline, WaitReason why) {
  struct BusyWait {
    Machine& m;
    ~BusyWait() { m.busy_wait = false; }
  } clear{m};
  present(m, true);
  m.busy_polls = 0;
  m.clock_read = false;
  if (leave_signal != 0) {
    // Leaving: what the program waits for is the ESC that takes it a level
    // out (every loop that waits for a key answers ESC by leaving), with
    // any held button let go, so that a drag ends too; time passes at once.
    if (why == WaitReason::INPUT) {
      if (m.keys.empty() && m.pending.empty()) push_key(m, keys::KEY_ESC);
      release_buttons(m);
      const uint64_t tick = next_tick_us(m, m.be->now_us());
      if (tick < deadline) deadline = tick;
    }
    why = WaitReason::LEAVE;
  }
  m.be->wait(deadline, why);
  poll_begin(m);
}

void non_poll_entry(Machine& m) {
  check_terminate(m);
  touch(m);
}

void set_waking_backend(Backend* backend) { waking_backend.store(backend, std::memory_order_release); }

}  // namespace pc::detail

void pc::wake_machine() {
  detail::wakes.fetch_add(1, std::memory_order_acq_rel);
  if (Backend* backend = detail::waking_backend.load(std::memory_order_acquire)) backend->wake();
}
