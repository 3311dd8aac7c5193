#include "platform/terminal/terminal.h"

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/terminal/display.h"
#include "platform/terminal/input_decoder.h"
#include "platform/terminal/output_capture.h"
#include "platform/terminal/signals.h"

namespace pc::terminal {
namespace {

uint64_t monotonic_ns() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(ts.tv_nsec);
}

void write_fd(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    done += static_cast<size_t>(w);
  }
}

// The keys kept while the screen is too small to be shown: what the BIOS
// buffer holds.
constexpr size_t KEYS_HELD = 15;

class TerminalBackend : public Backend {
 public:
  TerminalBackend() {
    // now_us() == 0 falls on a whole second of the wall clock, so that
    // start_local_us plus the monotonic clock gives the time of day.
    timespec wall{};
    uint64_t mono = monotonic_ns();
    ::clock_gettime(CLOCK_REALTIME, &wall);
    origin_ns_ = mono - static_cast<uint64_t>(wall.tv_nsec);
    tm local{};
    time_t seconds = wall.tv_sec;
    ::localtime_r(&seconds, &local);
    start_local_ = static_cast<int64_t>(seconds) + local.tm_gmtoff;
  }

  ~TerminalBackend() override { display_.release(); }

  // The monotonic clock, plus the time let pass at once while leaving.
  uint64_t now_us() override { return (monotonic_ns() - origin_ns_) / 1000 + skipped_us_; }

  void take_screen(bool mono) override {
    if (display_.taken()) return;
    std::string error;
    if (!display_.take(mono, error)) {
      // The orderly end: the exit list runs and the MIDI sink closes, so a
      // recording is complete and no temporary file is left.
      write_fd(2, "uda: " + error + "\n");
      pc::exit(1);
    }
    tty_dead_ = false;
  }

  void release_screen() override {
    if (!display_.taken()) return;
    display_.release();
    write_fd(1, held_stdout_);
    held_stdout_.clear();
  }

  void present(const ScreenImage& image) override {
    decoder_.set_screen(image.rows, image.columns);
    display_.present(image);
  }

  void poll_input(std::vector<InputEvent>& out) override {
    signals::Pending p = signals::take();
    for (int i = 0; i < p.interrupts; ++i) {
      InputEvent e;
      e.kind = InputEvent::INTERRUPT;
      out.push_back(e);
    }
    if (p.stop) stop();
    if (p.resumed) display_.resume();
    if (p.resize) display_.resize();

    std::vector<InputEvent> events;
    read_tty(events);
    decoder_.expire(now_us(), events);
    // Nothing typed reaches the program while it cannot be seen: keys wait
    // (as many as the BIOS buffer holds) until the screen is back, clicks
    // on a screen not shown are dropped.
    const bool hidden = display_.too_small();
    if (!hidden) {
      out.insert(out.end(), typed_while_hidden_.begin(), typed_while_hidden_.end());
      typed_while_hidden_.clear();
    }
    for (const InputEvent& e : events) {
      const bool typed = e.kind == InputEvent::KEY || e.kind == InputEvent::CTRL_BREAK;
      if (!hidden || e.kind == InputEvent::INTERRUPT) {
        out.push_back(e);
      } else if (typed && typed_while_hidden_.size() < KEYS_HELD) {
        typed_while_hidden_.push_back(e);
      }
    }
  }

  void wait(uint64_t deadline_us, WaitReason why) override {
    if (why == WaitReason::LEAVE) {
      // Nobody waits for the program as it leaves: its delays end now.
      const uint64_t now = now_us();
      if (deadline_us > now) skipped_us_ += deadline_us - now;
      return;
    }
    for (;;) {
      uint64_t until = deadline_us;
      if (display_.taken() && decoder_.deadline_us() < until) until = decoder_.deadline_us();
      uint64_t now = now_us();
      if (now >= until) return;
      uint64_t left = until - now;
      pollfd fds[3];
      nfds_t n = 0;
      fds[n++] = {signals::wake_fd(), POLLIN, 0};
      int tty = tty_dead_ ? -1 : display_.input_fd();
      if (tty >= 0) fds[n++] = {tty, POLLIN, 0};
      int caught = capture::fd();
      if (caught >= 0) fds[n++] = {caught, POLLIN, 0};
      timespec ts{};
      ts.tv_sec = static_cast<time_t>(left / 1'000'000);
      ts.tv_nsec = static_cast<long>(left % 1'000'000) * 1000;
      int r = ::ppoll(fds, n, &ts, nullptr);
      if (r < 0 && errno != EINTR) return;
      if (r <= 0) continue;  // time is up (checked above) or a signal came
      bool only_caught = true;
      for (nfds_t i = 0; i < n; ++i)
        if (fds[i].revents && fds[i].fd != caught) only_caught = false;
      if (!only_caught) return;
      capture::drain();
    }
  }

  void wake() override { signals::wake_up(); }

  void write_stdout(const std::string& text) override {
    if (display_.taken()) {
      held_stdout_ += text;
    } else {
      std::fflush(stdout);
      write_fd(1, text);
    }
  }

  [[noreturn]] void end(int code) override {
    display_.release();
    write_fd(1, held_stdout_);
    held_stdout_.clear();
    std::fflush(nullptr);
    std::exit(code);
  }

  // The machine this terminal stands behind: its clock's start in local
  // time, a mouse, and a monochrome display when UDA_DISPLAY=mono.
  MachineConfig config() const {
    MachineConfig config;
    config.start_local_us = start_local_ * 1000000;
    const char* display = std::getenv("UDA_DISPLAY");
    config.mono = display && std::strcmp(display, "mono") == 0;
    config.mouse = true;
    return config;
  }

 private:
  // Reads whatever the terminal has sent and decodes it.
  void read_tty(std::vector<InputEvent>& events) {
    int fd = display_.input_fd();
    if (fd < 0 || tty_dead_) return;
    for (int rounds = 0; rounds < 64; ++rounds) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 0) <= 0) return;
      char buf[4096];
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n > 0) {
        decoder_.feed(std::string_view(buf, static_cast<size_t>(n)), now_us(), events);
        continue;
      }
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
      // End of file or an error: the terminal has gone, as on a hang-up.
      tty_dead_ = true;
      signals::hang_up();
      return;
    }
  }

  // A stop signal from outside: give the terminal back, stop, take it again.
  void stop() {
    display_.suspend();
    ::kill(::getpid(), SIGSTOP);
    display_.resume();
  }

  Display display_;
  InputDecoder decoder_;
  bool tty_dead_ = false;
  uint64_t origin_ns_ = 0;
  uint64_t skipped_us_ = 0;
  int64_t start_local_ = 0;
  std::string held_stdout_;
  std::vector<InputEvent> typed_while_hidden_;
};

}  // namespace

void install() {
  signals::install();
  auto backend = std::make_unique<TerminalBackend>();
  MachineConfig config = backend->config();
  pc::install_backend(std::move(backend), std::move(config));
}

}  // namespace pc::terminal
