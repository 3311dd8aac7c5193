// Keeping the sound libraries off standard error.
#include "platform/mpu401/sinks/quiet.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <fluidsynth.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <streambuf>

namespace pc::sinks {
namespace {

void no_fluid_log(int, const char*, void*) {}
void no_alsa_log(const char*, int, const char*, int, const char*, ...) {}
void no_jack_log(const char*) {}

// A stream buffer that takes everything and keeps nothing.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c == EOF ? 0 : c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};
NullBuffer null_buffer;

}  // namespace

void silence_library_logs() {
  for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) {
    fluid_set_log_function(level, no_fluid_log, nullptr);
  }
  snd_lib_error_set_handler(no_alsa_log);
  // A JACK client would start a server on the sound card when none runs.
  setenv("JACK_NO_START_SERVER", "1", 0);
  // libjack comes with FluidSynth and RtMidi; its hooks are looked up so
  // that nothing here depends on it being there.
  using JackLogSetter = void (*)(void (*)(const char*));
  for (const char* name : {"jack_set_error_function", "jack_set_info_function"}) {
    if (auto set = reinterpret_cast<JackLogSetter>(dlsym(RTLD_DEFAULT, name))) set(no_jack_log);
  }
}

bool jack_server_running(bool mute) {
  // libjack comes with RtMidi and FluidSynth; looked up, not linked.
  using Open = void* (*)(const char*, int, int*, ...);
  using Close = int (*)(void*);
  auto open_client = reinterpret_cast<Open>(dlsym(RTLD_DEFAULT, "jack_client_open"));
  auto close_client = reinterpret_cast<Close>(dlsym(RTLD_DEFAULT, "jack_client_close"));
  if (open_client == nullptr || close_client == nullptr) return false;
  silence_library_logs();
  std::optional<StderrMuted> muted;
  if (mute) muted.emplace();
  constexpr int NO_START_SERVER = 0x01;  // JackNoStartServer
  int status = 0;
  void* client = open_client("UDA-probe", NO_START_SERVER, &status);
  if (client == nullptr) return false;
  close_client(client);
  return true;
}

std::string printable(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return text;
}

StderrMuted::StderrMuted() {
  std::cerr.flush();
  saved_cerr_ = std::cerr.rdbuf(&null_buffer);
  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null_fd >= 0) {
    saved_fd_ = fcntl(2, F_DUPFD_CLOEXEC, 3);
    if (saved_fd_ >= 0) dup2(null_fd, 2);
    close(null_fd);
  }
}

StderrMuted::~StderrMuted() {
  if (saved_fd_ >= 0) {
    dup2(saved_fd_, 2);
    close(saved_fd_);
  }
  std::cerr.rdbuf(saved_cerr_);
}

}  // namespace pc::sinks
