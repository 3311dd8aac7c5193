// The scripted machine: a virtual clock that moves only while the program
// waits, scripted input handed over when the program waits for input, the
// screen and MIDI kept for the test to read, and files in a private
// directory with faults on demand.
#include "platform/headless/headless.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/bios_keys.h"
#include "platform/cp437.h"
#include "platform/internal/calendar.h"
#include "platform/internal/dos_names.h"
#include "platform/internal/idle_probes.h"
#include "platform/load_state.h"
#include "platform/machine.h"
#include "platform/pc.h"

namespace pc::headless {

// One entry of the script. The kind decides which other fields count: code for KEY, codes for
// TYPE_AHEAD, row and column for the mouse kinds, ms for WAIT, bytes for MIDI_IN and f for CALL.
// The rest keep their defaults and are not read.
struct Script::Step {
  enum Kind : uint8_t {
    KEY, TYPE_AHEAD, PRESS, RELEASE, MOVE, CLICK, RIGHT_CLICK, WAIT, CTRL_BREAK, SIGINT_STEP,
    SIGTERM_STEP, MIDI_IN, CALL,
  } kind = KEY;
  uint16_t code = 0;
  std::vector<uint16_t> codes;
  int row = 0, column = 0;
  uint32_t ms = 0;
  std::vector<uint8_t> bytes;
  std::function<void()> f;
};

namespace {

constexpr uint64_t EXHAUSTED_AFTER_US = 5'000'000;
// An idle machine with nothing due sleeps long; where the script does not
// say when the wait ends (it ran out, or a staged step or a held button is
// being taken in), time moves on a tick at a time.
constexpr uint64_t UNSCRIPTED_STEP_US = 54'925;
constexpr uint64_t REACTION_US = 20'000;
// A program that has not waited for input for this long is taken to be stuck.
constexpr uint64_t STUCK_AFTER_US = 3600ull * 1'000'000;

}  // namespace

uint16_t key_code(char c) {
  switch (c) {
    case '\r':
    case '\n': return keys::KEY_ENTER;
    case '\t': return keys::KEY_TAB;
    case '\b': return keys::KEY_BACKSPACE;
    case 27: return keys::KEY_ESC;
    // The cast matters where char is signed: a character above 127 would otherwise reach bios_key
    // as a negative number.
    default: return keys::bios_key(keys::scan_code(c), static_cast<unsigned char>(c));
  }
}

namespace {

using detail::same_name;

// Cuts at the last slash of either kind, so "C:\\DATA\\A.DAT" and "data/A.DAT" both give "A.DAT".
// A name without a slash comes back whole.
std::string last_component(const std::string& name) {
  const size_t slash = name.find_last_of("/\\");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// file_fault compares a FileOp with a FileCall by number, so both enums must keep the same order.
// Reordering one of them without the other would make a fault hit the wrong operation.
static_assert(int(FileOp::OPEN) == int(FileCall::OPEN) && int(FileOp::SEEK) == int(FileCall::SEEK) &&
              int(FileOp::RENAME) == int(FileCall::RENAME) && int(FileOp::DELETE) == int(FileCall::DELETE) &&
              int(FileOp::MKDIR) == int(FileCall::MKDIR));

// One fault asked for by the test. The name has no folder part, and times counts down with each
// call that fails; a fault that starts at 0 is never counted and stays until clear_faults.
struct Fault {
  std::string name;
  FileOp op;
  FaultKind kind;
  int times;
};

// What the backend, the fault injector, the capture sink and the Session share.
struct State {
  Options options;
  std::string dir;
  uint64_t now = 0;
  std::vector<Script::Step> steps;
  // Virtual microseconds, like the other times here.
  uint64_t ready_at = 0;           // a wait_ms step holds the script until then
  uint64_t exhausted_waited = 0;   // input waiting since the script ran out
  uint64_t last_input_wait = 0;    // when the program last waited for input
  std::vector<InputEvent> staged;  // handed over at the next poll
  // A click's release passes through two stages: waiting while the press is still staged, then
  // armed once a poll has handed the press over. The poll after that delivers it.
  bool release_waiting = false, release_armed = false;
  InputEvent release;
  // Buttons held down by PRESS steps: bit 0 is the left one. A click does not change this field.
  uint16_t buttons = 0;
  bool taken = false;
  // The last image the machine presented: what a user would see.
  std::vector<uint8_t> shown = std::vector<uint8_t>(80 * 25 * 2, 0);
  int shown_columns = 80;
  uint16_t shown_shape = 0x0607;
  uint8_t shown_row = 0, shown_column = 0;
  std::string out;
  std::vector<MidiMessage> midi;
  std::vector<Session::PortWrite> port_writes;
  std::vector<Fault> faults;
  // Not owned: the device belongs to whoever holds the attached port device, so compare this with
  // pc::port_device() before using it.
  Mpu401* mpu = nullptr;
};

std::string screen_text_of(const State& s) {
  std::string text;
  for (int r = 0; r < 25; ++r) {
    if (r > 0) text += '\n';
    // Each cell is two bytes with the character first, so at 80 columns row 1, column 2 is read
    // from byte (80 + 2) * 2 = 164. The loop takes 25 rows, and shown must hold that many.
    for (int c = 0; c < s.shown_columns; ++c) text += cp437::utf8(s.shown[size_t(r * s.shown_columns + c) * 2]);
  }
  return text;
}

class CaptureSink final : public MidiSink {
 public:
  explicit CaptureSink(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::string name() const override { return "the headless machine's capture"; }
  void send(const MidiMessage& message) override { state_->midi.push_back(message); }

 private:
  std::shared_ptr<State> state_;
};

// The machine as the options set it up: the program lives in the state's
// directory, virtual time 0 is the options' local date and time, and every
// port write is kept.
std::string program_path_in(const std::string& dir) { return dir + "/UDA.EXE"; }

MachineConfig config_of(const std::shared_ptr<State>& state) {
  const Options& o = state->options;
  MachineConfig config;
  // Whole seconds since the calendar's day 0; the default 10:30:00 adds 37,800 to the day's start.
  const int64_t seconds = detail::days_from_civil(o.year, unsigned(o.month), unsigned(o.day)) * 86400 +
                          o.hours * 3600 + o.minutes * 60 + o.seconds;
  // A hundredth is 10,000 microseconds, so 25 hundredths add 250,000.
  config.start_local_us = seconds * 1000000 + int64_t(uint32_t(o.hundredths) * 10000);
  config.mono = o.mono;
  config.mouse = o.mouse;
  config.program_path = program_path_in(state->dir);
  config.dos_major = o.dos_major;
  config.working_directory = state->dir;
  config.config_directory = state->dir + "/config";
  // The callback holds its own share of the state, so the log stays valid for as long as the
  // machine keeps the configuration.
  config.port_watch = [state](uint16_t port, uint8_t value) { state->port_writes.push_back({port, value}); };
  return config;
}

// The file faults the test asked for.
class HeadlessFaults final : public FaultInjector {
 public:
  explicit HeadlessFaults(std::shared_ptr<State> state) : s_(std::move(state)) {}

  // Returns the errno value the call must fail with, or 0 to let it go ahead. Faults are tried in
  // the order they were added, and the first that yields an error wins.
  int file_fault(const std::string& name, FileCall call, bool writing) override {
    for (size_t i = 0; i < s_->faults.size(); ++i) {
      Fault& f = s_->faults[i];
      if (!same_name(f.name, name)) continue;
      if (f.op != FileOp::ANY && int(f.op) != int(call)) continue;
      int err = 0;
      switch (f.kind) {
        case FaultKind::IO_ERROR: err = EIO; break;
        case FaultKind::VANISHED: err = ENOMEDIUM; break;
        case FaultKind::READ_ONLY: err = writing ? EROFS : 0; break;
        case FaultKind::DENIED: err = writing ? EACCES : 0; break;
        case FaultKind::DISK_FULL: err = call == FileCall::WRITE ? ENOSPC : 0; break;
      }
      // A fault of the right name that does not fit this call, such as READ_ONLY on a read, is
      // passed over without using up one of its times, and a later fault may still apply.
      if (err == 0) continue;
      // With times = 2 the first failure leaves 1 and the second reaches 0 and removes the entry.
      // The erase ends the life of the reference f, which is why the error is returned from err.
      if (f.times > 0 && --f.times == 0) s_->faults.erase(s_->faults.begin() + long(i));
      return err;
    }
    return 0;
  }

 private:
  std::shared_ptr<State> s_;
};

// The script flows through two calls: wait takes steps off the script and stages them as events,
// and the next poll_input hands those events to the machine. Only wait moves the clock.
class HeadlessBackend final : public Backend {
 public:
  explicit HeadlessBackend(std::shared_ptr<State> state) : s_(std::move(state)) {}

  uint64_t now_us() override { return s_->now; }

  void take_screen(bool) override { s_->taken = true; }
  void release_screen() override { s_->taken = false; }
  void present(const ScreenImage& image) override {
    s_->shown.assign(image.cells, image.cells + size_t(image.rows) * image.columns * 2);
    s_->shown_columns = image.columns;
    s_->shown_shape = image.cursor_shape;
    s_->shown_row = image.cursor_row;
    s_->shown_column = image.cursor_column;
  }

  void poll_input(std::vector<InputEvent>& out) override {
    // This block must come before the arming at the end. For a click, the first poll gives the
    // press and arms the release, and the second gives the release; arming first would deliver
    // both in one poll.
    if (s_->release_armed) {
      s_->release_armed = false;
      out.push_back(s_->release);
    }
    for (const InputEvent& e : s_->staged) out.push_back(e);
    s_->staged.clear();
    if (s_->release_waiting) {
      s_->release_waiting = false;
      s_->release_armed = true;
    }
  }

  // Takes in script steps that are due, or else moves the clock towards the deadline. It may
  // return before the deadline, and after staging input it returns with the clock unmoved, so a
  // caller must check again what it waited for.
  void wait(uint64_t deadline_us, WaitReason why) override {
    State& s = *s_;
    if (why == WaitReason::INPUT) s.last_input_wait = s.now;
    // No step is taken while earlier input is still on its way, whether in the key buffer, staged
    // or as a click's release. This keeps the steps in order and apart.
    const bool for_input = why == WaitReason::INPUT && detail::key_buffer_empty() && s.staged.empty() &&
                           !s.release_waiting && !s.release_armed;
    // The user answers what the program shows: a step comes only after the
    // program has waited REACTION_US since it last did anything, so a
    // keyboard flush on the way into a dialog never swallows it.
    // A program busy redrawing while it polls never settles: answer it anyway.
    const uint64_t react_at = detail::busy_wait() ? s.now : detail::program_active_at() + REACTION_US;
    if (for_input) {
      // WAIT and CALL steps do not end the loop, so several can pass in one wait at the same
      // virtual time. A WAIT of more than 0 ms stops it by moving ready_at past now.
      while (!s.steps.empty() && s.now >= s.ready_at && s.now >= react_at) {
        Script::Step step = std::move(s.steps.front());
        // The step leaves the list before it is carried out, so a CALL may add steps to the same
        // script without disturbing the one being run.
        s.steps.erase(s.steps.begin());
        if (step.kind == Script::Step::WAIT) {
          // The delay counts from the moment the step is reached, not from when the script was
          // written. The cast makes the product 64 bits wide, so long waits do not wrap.
          s.ready_at = s.now + uint64_t(step.ms) * 1000;
        } else if (step.kind == Script::Step::CALL) {
          if (step.f) step.f();
        } else if (step.kind == Script::Step::MIDI_IN) {
          // Like a key, one step per wait: the program reads it first.
          s.exhausted_waited = 0;
          // The device may have been replaced or detached since the session began. In that case
          // the bytes are dropped, but the step is still used up.
          if (s.mpu != nullptr && pc::port_device() == s.mpu) s.mpu->midi_in(step.bytes.data(), step.bytes.size());
          return;
        } else {
          stage(step);
          return;  // one input step per wait: the program answers it first
        }
      }
    }
    uint64_t until = deadline_us;
    if (for_input && !s.steps.empty()) {
      // The clock jumps straight to the moment the next step may be taken. If the program was last
      // active at 0 and the script starts with wait_ms(500), the first jump goes to 20,000; there
      // the WAIT is taken and the next goes to 520,000, if the deadlines allow it.
      const uint64_t next = s.ready_at > react_at ? s.ready_at : react_at;
      if (next > s.now && next < until) until = next;
    } else if (until > s.now + UNSCRIPTED_STEP_US) {
      until = s.now + UNSCRIPTED_STEP_US;
    }
    // A deadline already reached leaves the clock as it is, so virtual time never runs backwards.
    if (until <= s.now) return;
    if (for_input && s.steps.empty()) {
      // Time still covered by a closing wait_ms is not counted as exhausted. With ready_at at
      // 1,040,000 and a step of the clock from 1,000,000 to 1,054,925, only 14,925 is added.
      const uint64_t from = s.ready_at > s.now ? s.ready_at : s.now;
      if (until > from) s.exhausted_waited += until - from;
    }
    s.now = until;
    if (why == WaitReason::INPUT) s.last_input_wait = s.now;
    // An input wait has just set last_input_wait to now, so this can only fire in a wait for some
    // other reason.
    if (s.now - s.last_input_wait >= STUCK_AFTER_US) {
      // Reset before the throw, as is exhausted_waited below, so that code run on the same session
      // afterwards gets a full allowance again.
      s.last_input_wait = s.now;
      throw ScriptExhausted("the program has not waited for input for an hour of virtual time; the screen:\n" +
                            screen_text_of(s));
    }
    if (s.exhausted_waited >= EXHAUSTED_AFTER_US) {
      s.exhausted_waited = 0;
      throw ScriptExhausted("the script ran out while the program waits for input; the screen:\n" +
                            screen_text_of(s));
    }
  }

  void write_stdout(const std::string& text) override { s_->out += text; }
  // The exception leaves through detail::finish and pc::exit, whose ExitingMark clears its marks
  // on the way, and is caught in Session::run.
  [[noreturn]] void end(int code) override { throw ProgramExit{code}; }

 private:
  // Leaves e.buttons for the caller to set, since a press, a release and a click each work it out
  // differently.
  InputEvent mouse_event(uint16_t mask, int row, int column) {
    InputEvent e;
    e.kind = InputEvent::MOUSE;
    e.mask = mask;
    e.row = uint16_t(row);
    e.column = uint16_t(column);
    return e;
  }

  // Turns one step into events for the next poll. WAIT, CALL and MIDI_IN are dealt with in wait
  // and do not come here. Any staged input starts the count of exhausted time afresh.
  void stage(const Script::Step& step) {
    State& s = *s_;
    s.exhausted_waited = 0;
    InputEvent e;
    switch (step.kind) {
      case Script::Step::KEY:
        e.kind = InputEvent::KEY;
        e.code = step.code;
        s.staged.push_back(e);
        break;
      case Script::Step::TYPE_AHEAD:
        // All the codes are staged together, so a single poll hands over the whole burst.
        for (uint16_t code : step.codes) {
          e.kind = InputEvent::KEY;
          e.code = code;
          s.staged.push_back(e);
        }
        break;
      case Script::Step::PRESS:
        // The held buttons are updated before the event is built, so a press reports its own
        // button as down and a release reports it as up.
        s.buttons |= 1;
        e = mouse_event(MOUSE_LEFT_DOWN, step.row, step.column);
        e.buttons = s.buttons;
        s.staged.push_back(e);
        break;
      case Script::Step::RELEASE:
        s.buttons &= uint16_t(~1u);
        e = mouse_event(MOUSE_LEFT_UP, step.row, step.column);
        e.buttons = s.buttons;
        s.staged.push_back(e);
        break;
      case Script::Step::MOVE:
        e = mouse_event(MOUSE_MOVED, step.row, step.column);
        e.buttons = s.buttons;
        s.staged.push_back(e);
        break;
      case Script::Step::CLICK:
      case Script::Step::RIGHT_CLICK: {
        const bool left = step.kind == Script::Step::CLICK;
        const uint16_t bit = left ? 1 : 2;
        e = mouse_event(left ? MOUSE_LEFT_DOWN : MOUSE_RIGHT_DOWN, step.row, step.column);
        // The click's bit goes into the events only. A right click during a left drag (buttons =
        // 1) reports 3 on the press and 1 on the release, and the drag goes on.
        e.buttons = s.buttons | bit;
        s.staged.push_back(e);
        s.release = mouse_event(left ? MOUSE_LEFT_UP : MOUSE_RIGHT_UP, step.row, step.column);
        s.release.buttons = s.buttons & uint16_t(~bit);
        s.release_waiting = true;
        break;
      }
      case Script::Step::CTRL_BREAK:
        e.kind = InputEvent::CTRL_BREAK;
        s.staged.push_back(e);
        break;
      case Script::Step::SIGINT_STEP:
        e.kind = InputEvent::INTERRUPT;
        s.staged.push_back(e);
        break;
      case Script::Step::SIGTERM_STEP:
        e.kind = InputEvent::TERMINATE;
        e.code = SIGTERM;
        s.staged.push_back(e);
        break;
      default: break;
    }
  }

  std::shared_ptr<State> s_;
};

// A fresh directory with a lower-case name, so that the upper-cased program
// path the program builds finds it without any doubt.
std::string make_temp_dir() {
  const char* base = std::getenv("TMPDIR");
  std::string root = (base != nullptr && *base != '\0') ? base : "/tmp";
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[64];
    std::snprintf(name, sizeof name, "/uda-headless-%d-%08x", int(::getpid()), unsigned(rd()));
    const std::string dir = root + name;
    // mkdir both tests and claims the name in one step, so two processes cannot end up with the
    // same directory. A taken name gets another random suffix, up to 100 tries; any other error
    // would only repeat, so it ends the loop.
    if (::mkdir(dir.c_str(), 0700) == 0) return dir;
    if (errno != EEXIST) break;
  }
  throw std::runtime_error("cannot create a temporary directory under " + root);
}

}  // namespace

// ---- Script ---------------------------------------------------------------------

namespace {
Script::Step make_step(Script::Step::Kind kind) {
  Script::Step s;
  s.kind = kind;
  return s;
}
}  // namespace

// Like the other builders, appends to the vector in the session's State, which wait consumes.
// steps_ must be set, and Session does that, so scripts are built through Session::script(). Steps
// may also be added between runs.
Script& Script::key(uint16_t code) {
  Step s = make_step(Step::KEY);
  s.code = code;
  steps_->push_back(std::move(s));
  return *this;
}

Script& Script::text(const std::string& chars) {
  // Each character becomes a step of its own and is answered separately, unlike type_ahead, where
  // all the codes arrive at once.
  for (char c : chars) key(key_code(c));
  return *this;
}

Script& Script::type_ahead(const std::vector<uint16_t>& codes) {
  Step s = make_step(Step::TYPE_AHEAD);
  s.codes = codes;
  steps_->push_back(std::move(s));
  return *this;
}

namespace {
// Takes the vector as a parameter because steps_ is private to Script, and returns the script so
// that the callers can be chained.
Script& mouse_step(Script& script, std::vector<Script::Step>& steps, Script::Step::Kind kind, int row, int column) {
  Script::Step s = make_step(kind);
  s.row = row;
  s.column = column;
  steps.push_back(std::move(s));
  return script;
}
}  // namespace

Script& Script::click(int row, int column) { return mouse_step(*this, *steps_, Step::CLICK, row, column); }
Script& Script::press(int row, int column) { return mouse_step(*this, *steps_, Step::PRESS, row, column); }
Script& Script::release(int row, int column) { return mouse_step(*this, *steps_, Step::RELEASE, row, column); }
Script& Script::move(int row, int column) { return mouse_step(*this, *steps_, Step::MOVE, row, column); }
Script& Script::right_click(int row, int column) {
  return mouse_step(*this, *steps_, Step::RIGHT_CLICK, row, column);
}

Script& Script::wait_ms(uint32_t ms) {
  Step s = make_step(Step::WAIT);
  s.ms = ms;
  steps_->push_back(std::move(s));
  return *this;
}

Script& Script::ctrl_break() {
  steps_->push_back(make_step(Step::CTRL_BREAK));
  return *this;
}

// No real signal is raised: the step becomes an INTERRUPT event at a poll, so it arrives at a
// repeatable point in virtual time. sigterm works the same way with TERMINATE.
Script& Script::sigint() {
  steps_->push_back(make_step(Step::SIGINT_STEP));
  return *this;
}

Script& Script::sigterm() {
  steps_->push_back(make_step(Step::SIGTERM_STEP));
  return *this;
}

Script& Script::midi_in(std::vector<uint8_t> bytes) {
  Step s = make_step(Step::MIDI_IN);
  s.bytes = std::move(bytes);
  steps_->push_back(std::move(s));
  return *this;
}

Script& Script::call(std::function<void()> f) {
  Step s = make_step(Step::CALL);
  s.f = std::move(f);
  steps_->push_back(std::move(s));
  return *this;
}

// Also true for a Script that no session has connected to a list. Steps already taken are gone
// from the list, so this tells whether the script has been used up.
bool Script::empty() const { return steps_ == nullptr || steps_->empty(); }

std::vector<Script::Step>& Script::steps() { return *steps_; }

// ---- Session --------------------------------------------------------------------

struct Session::Impl {
  std::shared_ptr<State> state;
  // Kept only to compare with the installed backend; the machine owns the object.
  Backend* backend = nullptr;
  Script script;
};

Session::Session(Options options) : impl_(std::make_unique<Impl>()) {
  // Comes before the install, so the new machine is set up on load-time values.
  pc::reset_load_state();
  auto state = std::make_shared<State>();
  state->options = options;
  state->dir = make_temp_dir();
  impl_->state = state;
  // The script writes straight into the list the backend reads. The pointer holds because Impl
  // keeps the State alive together with the script.
  impl_->script.steps_ = &state->steps;
  auto backend = std::make_unique<HeadlessBackend>(state);
  // Taken before the move below, which empties the unique_ptr; the same goes for state->mpu
  // further down.
  impl_->backend = backend.get();
  pc::install_backend(std::move(backend), config_of(state), std::make_unique<HeadlessFaults>(state));
  // ABSENT and NONE_ATTACHED both leave the session without a port device, and state->mpu stays
  // null.
  if (options.midi == Options::Midi::PRESENT) {
    auto mpu = make_mpu401(std::make_unique<CaptureSink>(state), options.mpu_faults);
    state->mpu = mpu.get();
    pc::attach_port_device(std::move(mpu));
  }
}

Session::~Session() {
  // Another session may have installed its own backend since; that one must stay in place.
  if (pc::backend() == impl_->backend) pc::install_backend(nullptr);
  std::error_code ec;
  // The error_code form reports a failed removal through ec instead of throwing out of the
  // destructor.
  std::filesystem::remove_all(impl_->state->dir, ec);
}

Script& Session::script() { return impl_->script; }

int Session::run(const std::function<void()>& program) {
  try {
    program();
    // A program that simply returns still goes through the exit list and the orderly end. pc::exit
    // leaves by throwing ProgramExit, so both ways out meet in the catch. A pending request to
    // leave replaces the code: signal 15 gives 143.
    pc::exit(0);
  } catch (const ProgramExit& e) {
    return e.code;
  }
}

std::vector<uint8_t> Session::cells() const { return impl_->state->shown; }
uint16_t Session::cursor_shape() const { return impl_->state->shown_shape; }
int Session::cursor_row() const { return impl_->state->shown_row; }
int Session::cursor_column() const { return impl_->state->shown_column; }

bool Session::screen_taken() const { return impl_->state->taken; }

uint64_t Session::now_us() const { return impl_->state->now; }
std::string Session::stdout_text() const { return impl_->state->out; }
// A reference to the live list, which grows as the program runs; it must not be used after the
// session is gone. The same holds for port_writes.
const std::vector<MidiMessage>& Session::midi() const { return impl_->state->midi; }
const std::vector<Session::PortWrite>& Session::port_writes() const { return impl_->state->port_writes; }

std::string Session::dir() const { return impl_->state->dir; }
std::string Session::program_path() const { return program_path_in(impl_->state->dir); }
std::string Session::path(const std::string& name) const { return impl_->state->dir + "/" + name; }

namespace {
// The file of dir that name stands for: itself, or one differing only in case.
std::string find_file(const std::string& dir, const std::string& name) {
  const std::string exact = dir + "/" + name;
  std::error_code ec;
  // An exact match wins over one that differs in case.
  if (std::filesystem::exists(exact, ec)) return exact;
  const std::filesystem::path p(exact);
  const std::string wanted = p.filename().string();
  // Only the last component is matched without regard to case; folders in name must be spelled as
  // they are on disk. If the folder cannot be read, ec is set and the loop has nothing to visit.
  for (const auto& entry : std::filesystem::directory_iterator(p.parent_path(), ec)) {
    if (same_name(entry.path().filename().string(), wanted)) return entry.path().string();
  }
  // With no match the exact path is returned, so write_file creates the file under the name it was
  // given.
  return exact;
}
}  // namespace

void Session::write_file(const std::string& name, const std::vector<uint8_t>& bytes) {
  // Goes straight to the host's files, so the faults set with fault() do not apply. An existing
  // file that differs only in case is overwritten and keeps its old spelling.
  std::ofstream f(find_file(dir(), name), std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void Session::write_file(const std::string& name, const std::string& bytes) {
  write_file(name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

bool Session::file_exists(const std::string& name) const {
  std::error_code ec;
  // True for a folder as well as for a file.
  return std::filesystem::exists(find_file(dir(), name), ec);
}

std::vector<uint8_t> Session::file_bytes(const std::string& name) const {
  // A file that cannot be opened gives an empty vector, just like an empty file; file_exists tells
  // the two apart.
  std::ifstream f(find_file(dir(), name), std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

std::string Session::file_text(const std::string& name) const {
  const std::vector<uint8_t> b = file_bytes(name);
  return std::string(b.begin(), b.end());
}

void Session::fault(const std::string& name, FileOp op, FaultKind kind, int times) {
  // The folder part is dropped, so the fault is matched by file name alone. Faults add up: a new
  // one does not replace an earlier one of the same name.
  impl_->state->faults.push_back({last_component(name), op, kind, times});
}

void Session::clear_faults() { impl_->state->faults.clear(); }

}  // namespace pc::headless
