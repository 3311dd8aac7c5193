// The one virtual PC: video memory and the video BIOS, the keyboard buffer,
// the timer tick, the mouse driver, the interrupt vectors, ports, standard
// output and the exit list, and the idle logic that turns polling loops into
// waits in the backend.
#include "platform/machine.h"

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <thread>
#include <vector>

#include "platform/machine_internal.h"
#include "platform/pc.h"

namespace pc {

void iret(Regs&) {}

namespace detail {

std::string BackendExtras::program_path() {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "UDA.EXE";
  return std::string(buf, static_cast<size_t>(n));
}

void civil_from_days(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
}

}  // namespace detail

namespace {

constexpr uint32_t TICKS_PER_DAY = 0x1800B0;
// Tick rate 1193182 / 65536 Hz: ticks = us * TICK_NUM / TICK_DEN.
constexpr uint64_t TICK_NUM = 1193182;
constexpr uint64_t TICK_DEN = 65536ull * 1000000ull;
constexpr uint64_t US_PER_DAY = 86400ull * 1000000ull;
// Missed ticks are caught up one call each, but no more than this many
// (after a suspend the program should not see hours of ticks at once).
constexpr uint64_t MAX_CATCH_UP_TICKS = 91;
constexpr size_t KEY_BUFFER_SIZE = 15;  // what the BIOS buffer holds
constexpr int EXIT_LIST_SIZE = 32;
constexpr int CURSOR_PAGES = 8;

uint64_t ticks_at(uint64_t us) {
  return us / TICK_DEN * TICK_NUM + us % TICK_DEN * TICK_NUM / TICK_DEN;
}
// The first microsecond at which tick k has happened.
uint64_t tick_start_us(uint64_t k) {
  const uint64_t a = k / TICK_NUM, b = k % TICK_NUM;
  return a * TICK_DEN + (b * TICK_DEN + TICK_NUM - 1) / TICK_NUM;
}

// Stands in when no backend is installed: the real clock, no screen, no input.
class NullBackend final : public Backend {
 public:
  uint64_t now_us() override {
    return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - start_)
                        .count());
  }
  int64_t start_local_seconds() override { return local_; }
  void take_screen(bool) override {}
  void release_screen() override {}
  void present(const ScreenImage&) override {}
  void poll_input(std::vector<InputEvent>&) override {}
  void wait(uint64_t deadline_us, WaitReason) override {
    const uint64_t now = now_us();
    if (deadline_us > now) std::this_thread::sleep_for(std::chrono::microseconds(deadline_us - now));
  }
  void write_stdout(const std::string& text) override {
    size_t off = 0;
    while (off < text.size()) {
      const ssize_t n = ::write(1, text.data() + off, text.size() - off);
      if (n <= 0) break;
      off += size_t(n);
    }
  }
  [[noreturn]] void end(int code) override { std::exit(code); }
  bool mouse_present() override { return false; }
  bool mono() override { return false; }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  int64_t local_ = [] {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return int64_t(t) + tm.tm_gmtoff;
  }();
};

detail::BackendExtras default_extras;

struct Machine {
  std::unique_ptr<Backend> owned;
  Backend* be = nullptr;
  detail::BackendExtras* extras = &default_extras;
  std::unique_ptr<PortDevice> device;
  bool device_shut = false;

  // Video.
  uint8_t colour_memory[VIDEO_BYTES];
  uint8_t mono_memory[VIDEO_BYTES];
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
  int interrupt_depth = 0;       // >0 while an interrupt-time routine runs

  // Mouse.
  bool mouse = false;
  int pointer_level = -1;  // visible at 0
  uint16_t buttons = 0, x = 0, y = 0;
  uint16_t handler_mask = 0;
  MouseEventHandler handler = nullptr;
  std::deque<InputEvent> mouse_events;
  // After a button change the next one waits until the program has reacted
  // (it polls with nothing new), as a real button is held for a while.
  bool button_hold = false;
  int polls_since_change = 0;

  InterruptHandler vectors[256];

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
  uint64_t last_advance = UINT64_MAX;

  std::string program_path;
  uint8_t dos_major = 6;

  std::vector<InputEvent> events;  // scratch for poll_input
};

NullBackend null_backend;
Machine* machine_ptr = nullptr;
volatile std::sig_atomic_t terminate_signal = 0;

void mouse_entry(Regs& regs);

Machine& M() {
  if (machine_ptr == nullptr) {
    machine_ptr = new Machine;
    install_backend(nullptr);
  }
  return *machine_ptr;
}

bool mono_mode(uint8_t mode) { return mode == 7; }

// Something changed: the next poll returns at once instead of waiting.
// by_program: the program itself (or arriving input) did it, not the tick.
void touch(Machine& m, bool by_program = true) {
  ++m.activity;
  if (by_program && m.interrupt_depth == 0) m.program_active_at = m.be->now_us();
}

uint8_t* displayed_memory(Machine& m) {
  return mono_mode(m.mode) ? m.mono_memory : m.colour_memory;
}
uint32_t page_bytes(const Machine& m) { return m.columns == 80 ? 4096u : 2048u; }
uint32_t screen_bytes(const Machine& m) { return uint32_t(m.columns) * 25u * 2u; }

void clear_memory(uint8_t* memory) {
  for (uint32_t i = 0; i < VIDEO_BYTES; i += 2) {
    memory[i] = 0x20;
    memory[i + 1] = 0x07;
  }
}

ScreenImage image(Machine& m) {
  ScreenImage img;
  img.cells = displayed_memory(m) + (m.page * page_bytes(m)) % VIDEO_BYTES;
  img.rows = 25;
  img.columns = m.columns;
  img.mono = mono_mode(m.mode);
  img.cursor_shape = m.cursor_shape;
  img.cursor_row = m.cursor_row[m.page % CURSOR_PAGES];
  img.cursor_column = m.cursor_column[m.page % CURSOR_PAGES];
  return img;
}

// Presents the screen when it changed since the last present (or always
// when forced); a change counts as activity, of the program unless the
// tick routine made it.
void present(Machine& m, bool force, bool by_program = true) {
  if (!m.screen_taken) return;
  const ScreenImage img = image(m);
  const uint32_t n = screen_bytes(m);
  const bool same = m.shown_valid && m.shown.size() == n && std::memcmp(m.shown.data(), img.cells, n) == 0 &&
                    m.shown_shape == img.cursor_shape && m.shown_row == img.cursor_row &&
                    m.shown_column == img.cursor_column && m.shown_mode == m.mode;
  if (same && !force) return;
  if (!same) {
    m.shown.assign(img.cells, img.cells + n);
    m.shown_shape = img.cursor_shape;
    m.shown_row = img.cursor_row;
    m.shown_column = img.cursor_column;
    m.shown_mode = m.mode;
    m.shown_valid = true;
    touch(m, by_program);
  }
  m.be->present(img);
}

void shutdown_device(Machine& m) {
  if (m.device && !m.device_shut) {
    m.device_shut = true;
    m.device->shutdown();
  }
}

// Gives the screen back, writes what standard output held, ends.
[[noreturn]] void finish(Machine& m, int code) {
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

// Clears the exiting mark when the backend's end throws (the headless
// machine), so the machine can run again.
struct ExitingMark {
  Machine& m;
  explicit ExitingMark(Machine& mm) : m(mm) { m.exiting = true; }
  ~ExitingMark() { m.exiting = false; }
};

[[noreturn]] void terminate_now(Machine& m, int code) {
  terminate_signal = 0;
  ExitingMark mark(m);
  finish(m, code);
}

void check_terminate(Machine& m) {
  const int sig = terminate_signal;
  if (sig != 0 && !m.exiting) terminate_now(m, 128 + sig);
}

struct InterruptScope {
  Machine& m;
  explicit InterruptScope(Machine& mm) : m(mm) { ++m.interrupt_depth; }
  ~InterruptScope() { --m.interrupt_depth; }
};

void call_interrupt(Machine& m, uint8_t number, bool by_program = true) {
  touch(m, by_program);
  InterruptScope scope(m);
  Regs regs;
  m.vectors[number](regs);
}

void refill_keys(Machine& m) {
  while (m.keys.size() < KEY_BUFFER_SIZE && !m.pending.empty()) {
    m.keys.push_back(m.pending.front());
    m.pending.pop_front();
  }
}

void push_key(Machine& m, uint16_t code) {
  m.pending.push_back(code);
  refill_keys(m);
  touch(m);
}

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
        terminate_signal = e.code != 0 ? e.code : SIGTERM;
        break;
    }
  }
  m.events.clear();
  check_terminate(m);
}

uint64_t abs_ticks(const Machine& m, uint64_t now) { return ticks_at(m.since_midnight_at_start + now); }

uint64_t next_tick_us(const Machine& m, uint64_t now) {
  const uint64_t k = abs_ticks(m, now) + 1;
  return tick_start_us(k) - m.since_midnight_at_start;
}

void deliver_ticks(Machine& m) {
  const uint64_t due = abs_ticks(m, m.be->now_us());
  if (due > m.ticks_delivered + MAX_CATCH_UP_TICKS) m.ticks_delivered = due - MAX_CATCH_UP_TICKS;
  // Only the ticks due now: ticks that fall due while the routine runs are
  // delivered at the next poll, so a slow routine cannot starve the program.
  if (m.ticks_delivered >= due) return;
  while (m.ticks_delivered < due) {
    ++m.ticks_delivered;
    call_interrupt(m, INT_TIMER_TICK, false);
  }
  present(m, false, false);  // what the tick routine drew is not the program's doing
}

uint16_t cell_x(const Machine& m, uint16_t column) { return uint16_t(column * (m.columns == 80 ? 8 : 16)); }

// A button change held after another one is let go after this many polls
// even when the program never goes idle.
constexpr int HOLD_POLLS = 1000;

bool button_change(const InputEvent& e) { return (e.mask & ~MOUSE_MOVED) != 0; }

// Mouse events up to and including the first button change.
void deliver_mouse(Machine& m) {
  while (!m.mouse_events.empty()) {
    const InputEvent e = m.mouse_events.front();
    if (button_change(e) && m.button_hold) break;
    m.mouse_events.pop_front();
    m.x = cell_x(m, e.column);
    m.y = uint16_t(e.row * 8);
    m.buttons = e.buttons;
    touch(m);
    const uint16_t mask = e.mask & m.handler_mask;
    if (m.handler != nullptr && mask != 0) {
      InterruptScope scope(m);
      m.handler(mask, m.buttons, m.x, m.y);
    }
    if (button_change(e)) {
      m.button_hold = true;
      m.polls_since_change = 0;
      break;
    }
  }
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

void advance_device(Machine& m) {
  if (!m.device) return;
  const uint64_t now = m.be->now_us();
  if (now == m.last_advance) return;
  m.last_advance = now;
  m.device->advance(now);
}

// The start of every poll service: input, due interrupts, the clock for the
// port device, and the screen.
void poll_begin(Machine& m) {
  check_terminate(m);
  collect_input(m);
  if (m.interrupt_depth > 0) return;
  if (m.button_hold && ++m.polls_since_change >= HOLD_POLLS) m.button_hold = false;
  deliver_interrupts(m);
  advance_device(m);
  present(m, false);
}

// Lets a held button change through; true when one was delivered.
bool release_held_button(Machine& m) {
  if (!m.button_hold) return false;
  m.button_hold = false;
  if (m.mouse_events.empty() || m.interrupt_depth > 0) return false;
  const uint64_t before = m.activity;
  deliver_mouse(m);
  return m.activity != before;
}

// A program that polls this many times in a row and changes something each
// time (a loop that redraws while it waits) still waits now and then, so
// time passes and input can come.
constexpr int BUSY_POLLS = 1000;

// Whether the program polls with nothing new since its last poll, so the
// poll may block; a held button change is delivered instead of blocking.
bool idle(Machine& m) {
  if (m.interrupt_depth > 0) return false;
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

// Presents the screen, blocks until input or deadline, then takes what came.
void idle_wait(Machine& m, uint64_t deadline, WaitReason why) {
  struct BusyWait {
    Machine& m;
    ~BusyWait() { m.busy_wait = false; }
  } clear{m};
  present(m, true);
  m.busy_polls = 0;
  m.be->wait(deadline, why);
  poll_begin(m);
}

// Entry of a service that changes what the program sees.
void non_poll_entry(Machine& m) {
  check_terminate(m);
  touch(m);
}

void reset_state(Machine& m) {
  Backend* be = m.be;
  detail::BackendExtras* ex = m.extras;
  m.mode = be->mono() ? 7 : 3;
  m.columns = 80;
  m.page = 0;
  m.cursor_shape = m.mode == 7 ? 0x0B0C : 0x0607;
  std::memset(m.cursor_row, 0, sizeof m.cursor_row);
  std::memset(m.cursor_column, 0, sizeof m.cursor_column);
  clear_memory(m.colour_memory);
  clear_memory(m.mono_memory);
  m.screen_taken = false;
  m.shown.clear();
  m.shown_valid = false;
  m.keys.clear();
  m.pending.clear();
  m.breaks_pending = m.ctrl_c_pending = 0;
  m.start_local_us = be->start_local_seconds() * 1000000 + int64_t(ex->start_local_fraction_us());
  const int64_t day = int64_t(US_PER_DAY);
  m.since_midnight_at_start = uint64_t(((m.start_local_us % day) + day) % day);
  m.ticks_delivered = abs_ticks(m, be->now_us());
  m.interrupt_depth = 0;
  m.mouse = be->mouse_present();
  m.pointer_level = -1;
  m.buttons = 0;
  m.x = 320;
  m.y = 100;
  m.handler_mask = 0;
  m.handler = nullptr;
  m.mouse_events.clear();
  m.button_hold = false;
  m.polls_since_change = 0;
  for (auto& v : m.vectors) v = iret;
  if (m.mouse) m.vectors[INT_MOUSE] = mouse_entry;
  m.exit_count = 0;
  m.exiting = false;
  m.shut_down = false;
  m.held_stdout.clear();
  m.activity = 1;
  m.activity_at_last_poll = 0;
  m.program_active_at = be->now_us();
  m.seen_hundredth[0] = m.seen_hundredth[1] = -1;
  m.busy_polls = 0;
  m.busy_wait = false;
  m.last_advance = UINT64_MAX;
  m.program_path = ex->program_path();
  m.dos_major = ex->dos_major();
  m.device_shut = false;
  terminate_signal = 0;
}

// INT 33h entry when a mouse is present: AX = function.
void mouse_entry(Regs& regs) {
  switch (regs.ax) {
    case 0x00: regs.ax = mouse_reset(); regs.bx = 2; break;
    case 0x01: mouse_show(); break;
    case 0x02: mouse_hide(); break;
    case 0x03: mouse_get_status(regs.bx, regs.cx, regs.dx); break;
    case 0x04: mouse_set_position(regs.cx, regs.dx); break;
    default: break;
  }
}

}  // namespace

// ---- machine.h ------------------------------------------------------------

void install_backend(std::unique_ptr<Backend> backend) {
  if (machine_ptr == nullptr) machine_ptr = new Machine;
  Machine& m = *machine_ptr;
  detail::dos_files_reset();
  // The old device may still ask the clock while it shuts down.
  m.device.reset();
  if (m.screen_taken && m.be != nullptr) m.be->release_screen();
  m.screen_taken = false;
  m.owned = std::move(backend);
  m.be = m.owned ? m.owned.get() : &null_backend;
  auto* ex = dynamic_cast<detail::BackendExtras*>(m.be);
  m.extras = ex != nullptr ? ex : &default_extras;
  reset_state(m);
}

Backend* backend() {
  Machine& m = M();
  return m.owned.get();
}

uint64_t now_us() { return M().be->now_us(); }

void attach_port_device(std::unique_ptr<PortDevice> device) {
  Machine& m = M();
  m.device = std::move(device);
  m.device_shut = false;
  m.last_advance = UINT64_MAX;
}

PortDevice* port_device() { return M().device.get(); }

void request_terminate(int signal_number) { terminate_signal = signal_number > 0 ? signal_number : SIGTERM; }

void emergency_shutdown() {
  if (machine_ptr == nullptr) return;
  Machine& m = *machine_ptr;
  if (m.shut_down) return;
  m.shut_down = true;
  shutdown_device(m);
  if (m.screen_taken) {
    m.screen_taken = false;
    m.be->release_screen();
  }
}

namespace detail {

BackendExtras& extras() { return *M().extras; }

void service_entry() { non_poll_entry(M()); }

uint64_t program_active_at() { return M().program_active_at; }

bool busy_wait() { return M().busy_wait; }

bool key_buffer_empty() {
  const Machine& m = M();
  return m.keys.empty() && m.pending.empty();
}

uint8_t raise_critical_error(uint16_t di, uint16_t ax) {
  Machine& m = M();
  if (m.vectors[INT_CRITICAL_ERROR] == iret) return 3;
  Regs regs;
  regs.ax = ax;
  regs.di = di;
  touch(m);
  m.vectors[INT_CRITICAL_ERROR](regs);
  touch(m);
  return uint8_t(regs.ax & 0xFF);
}

}  // namespace detail

// ---- Video ------------------------------------------------------------------

uint8_t* video_memory(uint16_t segment) {
  Machine& m = M();
  if (segment == SEGMENT_COLOUR) return m.colour_memory;
  if (segment == SEGMENT_MONO) return m.mono_memory;
  return nullptr;
}

uint8_t video_get_mode(uint8_t& columns, uint8_t& page) {
  Machine& m = M();
  columns = m.columns;
  page = m.page;
  return m.mode;
}

void video_set_mode(uint8_t mode) {
  Machine& m = M();
  non_poll_entry(m);
  const uint8_t kind = mode & 0x7F;
  uint8_t columns;
  if (kind == 0 || kind == 1) {
    columns = 40;
  } else if (kind == 2 || kind == 3 || kind == 7) {
    columns = 80;
  } else {
    return;  // not a text mode this adapter offers
  }
  m.mode = kind;
  m.columns = columns;
  m.page = 0;
  if ((mode & 0x80) == 0) clear_memory(displayed_memory(m));
  std::memset(m.cursor_row, 0, sizeof m.cursor_row);
  std::memset(m.cursor_column, 0, sizeof m.cursor_column);
  m.cursor_shape = kind == 7 ? 0x0B0C : 0x0607;
  if (!m.screen_taken && !m.exiting) {
    m.screen_taken = true;
    m.shown_valid = false;
    m.be->take_screen(kind == 7);
  }
  present(m, true);
}

uint8_t video_display_combination() { return 0x1A; }
uint8_t video_ega_info() { return 0x03; }  // 256 KB of EGA memory
uint8_t video_rows_byte() { return 24; }

void video_set_cursor_shape(uint16_t shape) {
  Machine& m = M();
  check_terminate(m);  // a change shows at the next present
  m.cursor_shape = shape;
}

uint16_t video_get_cursor_shape() { return M().cursor_shape; }

void video_set_cursor_position(uint8_t page, uint8_t row, uint8_t column) {
  Machine& m = M();
  check_terminate(m);  // a change shows at the next present
  m.cursor_row[page % CURSOR_PAGES] = row;
  m.cursor_column[page % CURSOR_PAGES] = column;
}

void video_get_cursor_position(uint8_t page, uint8_t& row, uint8_t& column) {
  Machine& m = M();
  row = m.cursor_row[page % CURSOR_PAGES];
  column = m.cursor_column[page % CURSOR_PAGES];
}

// ---- Keyboard and timer -----------------------------------------------------

bool keyboard_peek(uint16_t& code) {
  Machine& m = M();
  poll_begin(m);
  if (m.keys.empty() && idle(m)) idle_wait(m, next_tick_us(m, m.be->now_us()), WaitReason::INPUT);
  const bool any = !m.keys.empty();
  if (any) code = m.keys.front();
  poll_end(m);
  return any;
}

uint16_t keyboard_read() {
  Machine& m = M();
  poll_begin(m);
  while (m.keys.empty()) {
    if (!release_held_button(m)) idle_wait(m, next_tick_us(m, m.be->now_us()), WaitReason::INPUT);
  }
  const uint16_t code = m.keys.front();
  m.keys.pop_front();
  refill_keys(m);
  touch(m);
  poll_end(m);
  return code;
}

uint32_t bios_ticks() {
  Machine& m = M();
  poll_begin(m);
  const uint64_t local = m.since_midnight_at_start + m.be->now_us();
  poll_end(m);
  return uint32_t(ticks_at(local % US_PER_DAY) % TICKS_PER_DAY);
}

// ---- Mouse driver -------------------------------------------------------------

uint16_t mouse_reset() {
  Machine& m = M();
  non_poll_entry(m);
  if (!m.mouse) return 0;
  m.pointer_level = -1;
  m.handler = nullptr;
  m.handler_mask = 0;
  m.x = 320;
  m.y = 100;
  return 0xFFFF;
}

// Show and hide change nothing the program sees: no pointer is drawn into
// video memory (the backend shows the pointer).
void mouse_show() {
  Machine& m = M();
  check_terminate(m);
  if (m.mouse && m.pointer_level < 0) ++m.pointer_level;
}

void mouse_hide() {
  Machine& m = M();
  check_terminate(m);
  if (m.mouse) --m.pointer_level;
}

void mouse_get_status(uint16_t& buttons, uint16_t& x, uint16_t& y) {
  Machine& m = M();
  poll_begin(m);
  if (idle(m)) idle_wait(m, next_tick_us(m, m.be->now_us()), WaitReason::INPUT);
  poll_end(m);
  if (!m.mouse) {
    buttons = x = y = 0;
    return;
  }
  buttons = m.buttons;
  x = m.x;
  y = m.y;
}

void mouse_set_position(uint16_t x, uint16_t y) {
  Machine& m = M();
  non_poll_entry(m);
  if (!m.mouse) return;
  const uint16_t max_x = 639, max_y = 199;
  m.x = x > max_x ? max_x : x;
  m.y = y > max_y ? max_y : y;
}

void mouse_set_handler(uint16_t mask, MouseEventHandler handler) {
  Machine& m = M();
  non_poll_entry(m);
  if (!m.mouse) return;
  m.handler_mask = mask;
  m.handler = handler;
}

// ---- DOS clock, version, path, vectors ------------------------------------------

DosDateTime dos_get_date_time() {
  Machine& m = M();
  poll_begin(m);
  // Sleep until the next hundredth only when the answer would be the one
  // the program has already had twice: a first read (the start of a delay
  // right after another one) gets the time as it is, or the delay would
  // start, and end, a hundredth late.
  const int64_t hundredth = (m.start_local_us + int64_t(m.be->now_us())) / 10000;
  if (hundredth == m.seen_hundredth[0] && hundredth == m.seen_hundredth[1] && idle(m)) {
    const uint64_t now = m.be->now_us();
    const uint64_t local = uint64_t(m.start_local_us) + now;
    const uint64_t next_hundredth = (local / 10000 + 1) * 10000 - uint64_t(m.start_local_us);
    const uint64_t tick = next_tick_us(m, now);
    idle_wait(m, next_hundredth < tick ? next_hundredth : tick, WaitReason::TIME);
  }
  const int64_t local = m.start_local_us + int64_t(m.be->now_us());
  m.seen_hundredth[1] = m.seen_hundredth[0];
  m.seen_hundredth[0] = local / 10000;
  poll_end(m);
  const int64_t day = int64_t(US_PER_DAY);
  const int64_t days = (local >= 0 ? local : local - day + 1) / day;
  const int64_t in_day = local - days * day;
  int64_t year;
  unsigned month, dom;
  detail::civil_from_days(days, year, month, dom);
  DosDateTime t;
  t.weekday = uint8_t(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  t.day = uint8_t(dom);
  t.month = uint8_t(month);
  t.year = uint16_t(year);
  const int64_t seconds = in_day / 1000000;
  t.hours = uint8_t(seconds / 3600);
  t.minutes = uint8_t(seconds / 60 % 60);
  t.seconds = uint8_t(seconds % 60);
  t.hundredths = uint8_t(in_day % 1000000 / 10000);
  return t;
}

uint8_t dos_major_version() { return M().dos_major; }

const char* dos_program_path() { return M().program_path.c_str(); }

InterruptHandler dos_get_vector(uint8_t number) { return M().vectors[number]; }

void dos_set_vector(uint8_t number, InterruptHandler handler) {
  Machine& m = M();
  non_poll_entry(m);
  m.vectors[number] = handler != nullptr ? handler : iret;
}

// ---- Standard output and the end ------------------------------------------------

void stdout_write(const char* text) {
  Machine& m = M();
  non_poll_entry(m);
  if (text == nullptr) return;
  if (m.screen_taken) {
    m.held_stdout += text;
  } else {
    m.be->write_stdout(text);
  }
}

int exit_register(void (*routine)()) {
  Machine& m = M();
  if (routine == nullptr || m.exit_count >= EXIT_LIST_SIZE) return -1;
  m.exit_list[m.exit_count++] = routine;
  return 0;
}

void exit(int code) {
  Machine& m = M();
  ExitingMark mark(m);
  // Each routine is taken off the list before it runs, so a routine that
  // exits again does not run twice.
  while (m.exit_count > 0) {
    void (*routine)() = m.exit_list[--m.exit_count];
    routine();
  }
  finish(m, code);
}

// ---- I/O ports -------------------------------------------------------------------

uint8_t port_in(uint16_t port) {
  Machine& m = M();
  check_terminate(m);
  if (!m.device || (port != 0x330 && port != 0x331)) return 0xFF;
  return m.device->in(port);
}

void port_out(uint16_t port, uint8_t value) {
  Machine& m = M();
  non_poll_entry(m);
  m.extras->port_written(port, value);
  if (m.device && (port == 0x330 || port == 0x331)) m.device->out(port, value);
}

}  // namespace pc
