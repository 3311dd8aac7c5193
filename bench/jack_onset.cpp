// Sound onsets on a JACK server, for key-to-sound latency.
//
//   bench_jack_onset listen PORT...   connects to the output ports, prints
//                                     "ready" once the connections are at
//                                     work, then "onset NS" (CLOCK_MONOTONIC)
//                                     for the first loud frame after a
//                                     silence, and "quiet" once it is silent
//                                     again
//   bench_jack_onset click            the do-nothing reference: a client with
//                                     one output port "out" that plays a
//                                     click in the first period after each
//                                     byte on standard input (raw terminal)
#include <jack/jack.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr float LOUD = 1e-3f;          // about -60 dBFS
constexpr double QUIET_SECONDS = 0.2;  // this long below LOUD is a silence

jack_client_t* client;
std::vector<jack_port_t*> ports;
std::atomic<uint64_t> clicks_wanted{0};
uint64_t clicks_played = 0;
int click_frames_left = 0;
bool sounding = false;
uint64_t quiet_frames = 0;

uint64_t now_ns() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return uint64_t(t.tv_sec) * 1000000000ull + uint64_t(t.tv_nsec);
}

// Set by the process callback once every input has its connection at work:
// a server puts a new connection to work at a later cycle.
std::atomic<bool> connected{false};

int listen_process(jack_nframes_t frames, void*) {
  const uint64_t start = now_ns();
  if (!connected.load(std::memory_order_relaxed)) {
    bool all = true;
    for (jack_port_t* p : ports) all = all && jack_port_connected(p) > 0;
    connected.store(all, std::memory_order_release);
  }
  const double rate = jack_get_sample_rate(client);
  for (jack_nframes_t i = 0; i < frames; ++i) {
    bool loud = false;
    for (jack_port_t* p : ports) {
      const auto* in = static_cast<const float*>(jack_port_get_buffer(p, frames));
      loud = loud || std::fabs(in[i]) > LOUD;
    }
    if (loud && !sounding) {
      sounding = true;
      std::printf("onset %llu\n", (unsigned long long)(start + uint64_t(i * 1e9 / rate)));
      std::fflush(stdout);
    }
    quiet_frames = loud ? 0 : quiet_frames + 1;
    if (sounding && quiet_frames > QUIET_SECONDS * rate) {
      sounding = false;
      std::printf("quiet\n");
      std::fflush(stdout);
    }
  }
  return 0;
}

int click_process(jack_nframes_t frames, void*) {
  auto* out = static_cast<float*>(jack_port_get_buffer(ports[0], frames));
  if (clicks_played < clicks_wanted.load()) {
    clicks_played = clicks_wanted.load();
    click_frames_left = int(jack_get_sample_rate(client) / 100);  // 10 ms
  }
  for (jack_nframes_t i = 0; i < frames; ++i) {
    out[i] = click_frames_left > 0 ? 0.5f : 0.0f;
    if (click_frames_left > 0) --click_frames_left;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool listen = argc >= 3 && std::strcmp(argv[1], "listen") == 0;
  const bool click = argc == 2 && std::strcmp(argv[1], "click") == 0;
  if (!listen && !click) {
    std::fprintf(stderr, "usage: %s listen PORT... | click\n", argv[0]);
    return 2;
  }
  client = jack_client_open(listen ? "onset-listen" : "onset-click", JackNoStartServer, nullptr);
  if (client == nullptr) return 1;
  if (listen) {
    for (int i = 2; i < argc; ++i) {
      ports.push_back(jack_port_register(client, ("in" + std::to_string(i - 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                         JackPortIsInput, 0));
    }
    jack_set_process_callback(client, listen_process, nullptr);
  } else {
    ports.push_back(jack_port_register(client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));
    jack_set_process_callback(client, click_process, nullptr);
  }
  if (jack_activate(client) != 0) return 1;
  if (listen) {
    for (int i = 2; i < argc; ++i) {
      if (jack_connect(client, argv[i], jack_port_name(ports[size_t(i - 2)])) != 0) return 1;
    }
    // Ready once the sound can reach the process callback (ten seconds at most).
    for (int wait = 0; !connected.load(std::memory_order_acquire); ++wait) {
      if (wait == 10000) return 1;
      usleep(1000);
    }
    std::printf("ready\n");
    std::fflush(stdout);
    char c;
    while (read(0, &c, 1) == 1) {
    }
  } else {
    termios saved{}, raw{};
    const bool tty = tcgetattr(0, &saved) == 0;
    if (tty) {
      raw = saved;
      cfmakeraw(&raw);
      tcsetattr(0, TCSANOW, &raw);
    }
    std::printf("ready\r\n");
    std::fflush(stdout);
    char c;
    while (read(0, &c, 1) == 1 && c != 'q') clicks_wanted.fetch_add(1);
    if (tty) tcsetattr(0, TCSANOW, &saved);
  }
  jack_client_close(client);
  return 0;
}
