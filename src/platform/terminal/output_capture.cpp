#include "platform/terminal/output_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace pc::terminal::capture {
namespace {

// Everything here is plain data so that the crash path can use it.
constexpr int HELD_MAX = 64 * 1024;
char held[HELD_MAX];
volatile int held_length = 0;
volatile int pipe_read = -1;
volatile int saved[3] = {-1, -1, -1};  // the real fds 1 and 2, duplicated

void write_all(int fd, const char* p, int n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, static_cast<size_t>(n));
    if (w <= 0) return;
    p += w;
    n -= static_cast<int>(w);
  }
}

// Drains the pipe into held (what does not fit is dropped); async-signal-safe.
void drain_pipe() {
  if (pipe_read < 0) return;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(pipe_read, buf, sizeof buf);
    if (n <= 0) return;
    int room = HELD_MAX - held_length;
    int take = n < room ? static_cast<int>(n) : room;
    for (int i = 0; i < take; ++i) held[held_length + i] = buf[i];
    held_length = held_length + take;
  }
}

// Puts fds 1 and 2 back and writes out the catch; async-signal-safe.
void finish() {
  if (pipe_read < 0) return;
  drain_pipe();
  for (int f = 1; f <= 2; ++f) {
    if (saved[f] >= 0) {
      ::dup2(saved[f], f);
      ::close(saved[f]);
      saved[f] = -1;
    }
  }
  ::close(pipe_read);
  pipe_read = -1;
  write_all(2, held, held_length);
  held_length = 0;
}

}  // namespace

void begin() {
  if (pipe_read >= 0) return;
  bool any = false;
  for (int f = 1; f <= 2; ++f) any = any || ::isatty(f);
  if (!any) return;
  int p[2];
  if (::pipe(p) != 0) return;
  for (int end : p) ::fcntl(end, F_SETFD, FD_CLOEXEC);
  // Writers never block on a full pipe: the excess is lost, not the program.
  for (int end : p) ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
  std::fflush(stdout);
  std::fflush(stderr);
  for (int f = 1; f <= 2; ++f) {
    if (!::isatty(f)) continue;
    saved[f] = ::fcntl(f, F_DUPFD_CLOEXEC, 3);
    if (saved[f] >= 0) ::dup2(p[1], f);
  }
  ::close(p[1]);
  pipe_read = p[0];
}

void end() {
  std::fflush(stdout);
  std::fflush(stderr);
  finish();
}

int fd() { return pipe_read; }

void drain() { drain_pipe(); }

void emergency_end() { finish(); }

}  // namespace pc::terminal::capture
