// The one virtual PC: which backend stands behind it, its configuration and
// power-on state, and what the machine's own services report (DOS version,
// program path, the probes of the idle logic).
#include "platform/machine.h"

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "platform/internal/dos_services.h"
#include "platform/internal/idle_probes.h"
#include "platform/internal/machine.h"
#include "platform/pc.h"

namespace pc {
namespace {

// Stands in when no backend is installed: the real clock, no screen, no input.
class NullBackend final : public Backend {
 public:
  uint64_t now_us() override {
    return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - start_)
                        .count());
  }
  void take_screen(bool) override {}
  void release_screen() override {}
  void present(const ScreenImage&) override {}
  void poll_input(std::vector<InputEvent>&) override {}
  void wait(uint64_t deadline_us, WaitReason) override {
    const uint64_t now = now_us();
    // The test also keeps the unsigned difference from wrapping to a huge sleep when the deadline
    // has already passed.
    if (deadline_us > now) std::this_thread::sleep_for(std::chrono::microseconds(deadline_us - now));
  }
  void write_stdout(const std::string& text) override {
    size_t off = 0;
    // write may take only part of the text, so the loop goes on from where it stopped; an error or
    // a zero count drops the rest.
    while (off < text.size()) {
      const ssize_t n = ::write(1, text.data() + off, text.size() - off);
      if (n <= 0) break;
      off += size_t(n);
    }
  }
  [[noreturn]] void end(int code) override { std::exit(code); }

  // The default configuration, starting at this backend's clock.
  MachineConfig config() const {
    MachineConfig config;
    // local_ is in seconds and is sampled right after start_, so it is the local time at which
    // now_us reads 0, which is what start_clock expects.
    config.start_local_us = local_ * 1000000;
    return config;
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  int64_t local_ = [] {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // Local time as if it were UTC: one hour east adds 3600 to the seconds since 1970.
    return int64_t(t) + tm.tm_gmtoff;
  }();
};

NullBackend null_backend;
detail::Machine* machine_ptr = nullptr;

std::string running_executable() {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "UDA.EXE";
  // readlink writes no terminating zero, so the length has to come from n.
  return std::string(buf, static_cast<size_t>(n));
}

// ${XDG_CONFIG_HOME:-$HOME/.config}; an empty or relative XDG_CONFIG_HOME
// counts as unset. "" when there is no home to go by.
std::string config_directory_of_user() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.config";
  // Reached when HOME is unset, empty or relative; the password entry must also give an absolute
  // folder.
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir[0] == '/') {
    return std::string(entry->pw_dir) + "/.config";
  }
  return "";
}

}  // namespace

namespace detail {

volatile std::sig_atomic_t terminate_signal = 0;
volatile std::sig_atomic_t leave_signal = 0;

Machine& M() {
  if (machine_ptr == nullptr) {
    // The pointer is set before install_backend runs, so a call to M() made during the
    // installation finds this machine instead of starting another.
    machine_ptr = new Machine;
    install_backend(nullptr);
  }
  return *machine_ptr;
}

Machine* installed_machine() { return machine_ptr; }

void power_on(Machine& m) {
  // Assigns only the PowerOnState part, so the backend, configuration, fault injector and port
  // device survive. Everything set below must come after it, or the defaults would overwrite it.
  static_cast<PowerOnState&>(m) = PowerOnState{};
  const MachineConfig& config = m.config;
  m.mode = config.mono ? 7 : 3;
  m.cursor_shape = m.mode == 7 ? 0x0B0C : 0x0607;
  start_clock(m, config.start_local_us);
  m.mouse = config.mouse;
  // Without a mouse the vector keeps iret, so a call through it changes no registers.
  if (m.mouse) m.vectors[INT_MOUSE] = mouse_entry;
  m.program_active_at = m.be->now_us();
  m.program_path = config.program_path.empty() ? running_executable() : config.program_path;
  m.config_directory = config.config_directory.empty() ? config_directory_of_user() : config.config_directory;
  // A request to end or leave that was meant for the previous run must not stop the one now
  // starting.
  terminate_signal = 0;
  leave_signal = 0;
}

void touch(Machine& m, bool by_program) {
  ++m.activity;
  // Activity inside an interrupt routine still raises the counter, which keeps the next poll from
  // blocking, but does not move the time since which the program has been waiting.
  if (by_program && m.interrupt_depth == 0) m.program_active_at = m.be->now_us();
}

void service_entry() { non_poll_entry(M()); }

const std::string& working_directory() { return M().config.working_directory; }

int file_fault(const std::string& name, FileCall call, bool writing) {
  Machine& m = M();
  return m.faults ? m.faults->file_fault(name, call, writing) : 0;
}

uint64_t program_active_at() { return M().program_active_at; }

bool busy_wait() { return M().busy_wait; }

bool key_buffer_empty() {
  const Machine& m = M();
  return m.keys.empty() && m.pending.empty();
}

}  // namespace detail

using detail::M;
using detail::Machine;

// ---- machine.h ------------------------------------------------------------

void install_backend(std::unique_ptr<Backend> backend, MachineConfig config,
                     std::unique_ptr<FaultInjector> faults) {
  // Makes the machine directly rather than through M(), which would first install the null backend
  // and then come back here.
  if (machine_ptr == nullptr) machine_ptr = new Machine;
  Machine& m = *machine_ptr;
  detail::dos_files_reset();
  // The old device may still ask the clock while it shuts down.
  m.device.reset();
  // Detached before the assignment to owned destroys the old backend, so that a wake in between
  // cannot reach a freed object.
  detail::set_waking_backend(nullptr);
  // The screen goes back through the old backend, so this has to happen while be still points at
  // it.
  if (m.screen_taken && m.be != nullptr) m.be->release_screen();
  m.screen_taken = false;
  m.owned = std::move(backend);
  // From here on be is never null: the static null backend stands in, and owned stays empty to
  // show it.
  m.be = m.owned ? m.owned.get() : &null_backend;
  // With no backend given, the caller's configuration is ignored in favour of the null backend's
  // own, whose start time matches its clock.
  m.config = m.owned ? std::move(config) : null_backend.config();
  m.faults = std::move(faults);
  // Needs both be and config in place, since it reads the clock of the one and the settings of the
  // other.
  detail::power_on(m);
  detail::set_waking_backend(m.be);
}

Backend* backend() {
  Machine& m = M();
  // Gives owned rather than be, so the caller gets nullptr while the null backend stands in.
  return m.owned.get();
}

uint64_t now_us() { return M().be->now_us(); }

// ---- DOS version and path -----------------------------------------------------

uint8_t dos_major_version() { return M().config.dos_major; }

// The pointer is into the machine's own string, which the next power_on replaces, so it must not
// be kept across an install_backend.
const char* dos_program_path() { return M().program_path.c_str(); }

const char* user_config_directory() { return M().config_directory.c_str(); }

}  // namespace pc
