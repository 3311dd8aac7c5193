// A MIDI keyboard and listener on a JACK server, for the tests and the bench
// that play notes into the real program:
//
//   jack_keys        a client "jack-keys" with a MIDI output "out" and a
//                    MIDI input "in"; prints "ready" once active. Each line
//                    on standard input holding a note number plays that note
//                    (note-on, velocity 100, and its note-off a period
//                    later); each note-on arriving at "in" is printed as
//                    "heard NOTE". Ends at the end of standard input.
#include <jack/jack.h>
#include <jack/midiport.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A single-producer, single-consumer ring of notes between the main thread
// and the process callback.
struct Ring {
  static constexpr unsigned SIZE = 256;
  unsigned char notes[SIZE] = {};
  std::atomic<unsigned> head{0}, tail{0};

  bool put(unsigned char note) {
    const unsigned h = head.load(std::memory_order_relaxed);
    if (h - tail.load(std::memory_order_acquire) == SIZE) return false;
    notes[h % SIZE] = note;
    head.store(h + 1, std::memory_order_release);
    return true;
  }
  bool take(unsigned char& note) {
    const unsigned t = tail.load(std::memory_order_relaxed);
    if (t == head.load(std::memory_order_acquire)) return false;
    note = notes[t % SIZE];
    tail.store(t + 1, std::memory_order_release);
    return true;
  }
};

jack_port_t* out_port;
jack_port_t* in_port;
Ring to_play, heard;
int releasing = -1;  // the note whose note-off goes out next period

int process(jack_nframes_t frames, void*) {
  void* out = jack_port_get_buffer(out_port, frames);
  jack_midi_clear_buffer(out);
  if (releasing >= 0) {
    const unsigned char off[3] = {0x80, static_cast<unsigned char>(releasing), 0};
    jack_midi_event_write(out, 0, off, 3);
    releasing = -1;
  }
  unsigned char note;
  if (to_play.take(note)) {
    const unsigned char on[3] = {0x90, note, 100};
    jack_midi_event_write(out, frames > 1 ? 1 : 0, on, 3);
    releasing = note;
  }
  void* in = jack_port_get_buffer(in_port, frames);
  const jack_nframes_t count = jack_midi_get_event_count(in);
  for (jack_nframes_t i = 0; i < count; ++i) {
    jack_midi_event_t event;
    if (jack_midi_event_get(&event, in, i) != 0 || event.size != 3) continue;
    if ((event.buffer[0] & 0xF0) == 0x90 && event.buffer[2] != 0) heard.put(event.buffer[1]);
  }
  return 0;
}

}  // namespace

int main() {
  jack_client_t* client = jack_client_open("jack-keys", JackNoStartServer, nullptr);
  if (client == nullptr) {
    std::fprintf(stderr, "jack_keys: no JACK server\n");
    return 1;
  }
  out_port = jack_port_register(client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  in_port = jack_port_register(client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  if (out_port == nullptr || in_port == nullptr) return 1;
  jack_set_process_callback(client, process, nullptr);
  if (jack_activate(client) != 0) return 1;
  std::printf("ready\n");
  std::fflush(stdout);

  std::string line;
  for (;;) {
    pollfd fd = {0, POLLIN, 0};
    if (::poll(&fd, 1, 1) > 0) {
      char buffer[256];
      const ssize_t n = ::read(0, buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t i = 0; i < n; ++i) {
        if (buffer[i] != '\n') {
          line += buffer[i];
          continue;
        }
        const int note = std::atoi(line.c_str());
        if (!line.empty() && note >= 0 && note < 128) to_play.put(static_cast<unsigned char>(note));
        line.clear();
      }
    }
    unsigned char note;
    while (heard.take(note)) std::printf("heard %d\n", note);
    std::fflush(stdout);
  }
  jack_client_close(client);
  return 0;
}
