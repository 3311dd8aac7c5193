// The synthesizer and port sinks on a JACK server of the test's own (the
// dummy backend, so no sound card is needed): the synthesizer's sound
// reaches JACK, and a named MIDI port there gets the messages.
#include <gtest/gtest.h>

#ifdef UDA_TEST_JACK

#include <RtMidi.h>
#include <fcntl.h>
#include <jack/jack.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/mpu401/sinks/sinks.h"

namespace {

using Clock = std::chrono::steady_clock;

// Polls until done() or the time-out; true when done.
bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit,
              std::chrono::milliseconds every = std::chrono::milliseconds(5)) {
  const auto end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(every);
  }
  return true;
}

// A JACK server puts a new connection to work at a later cycle, so what is
// sent right after connecting may go nowhere (on a loaded machine, now and
// then). The sender plays a probe note, on and off, until the receiver has
// heard it; what it sends after that arrives, in order, after the probes.
using Bytes = std::vector<unsigned char>;
const Bytes PROBE_ON = {0x90, 0x7F, 0x01}, PROBE_OFF = {0x80, 0x7F, 0x00};

bool until_heard(const std::function<void(const Bytes&)>& send, const std::function<bool()>& heard) {
  return wait_for(
      [&] {
        if (heard()) return true;
        send(PROBE_ON);
        send(PROBE_OFF);
        return false;
      },
      std::chrono::seconds(30), std::chrono::milliseconds(100));
}

// Generous for a loaded machine, and well inside the test's time-out.
constexpr std::chrono::seconds ARRIVAL{20};

void quiet(const char*) {}

bool have_jackd() { return std::system("command -v jackd >/dev/null 2>&1") == 0; }

class JackServer : public testing::Test {
 protected:
  void SetUp() override {
    if (!have_jackd()) GTEST_SKIP() << "jackd is not installed";
    jack_set_error_function(quiet);  // the polls below fail until the server is up
    jack_set_info_function(quiet);
    setenv("JACK_NO_START_SERVER", "1", 1);
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    // No desktop sound server may take the synthesizer's sound first.
    setenv("PULSE_SERVER", "unix:/nonexistent/uda-test", 1);
    // One JACK server at a time on the host: servers side by side share
    // JACK's registry of shared memory, and now and then one of them turns
    // its clients away. CTest runs these tests one at a time (a resource
    // lock); this lock holds the others off (other build trees, a whole
    // test program run by hand), for a bounded time.
    lock_ = open("/tmp/uda-jack-tests.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(lock_, 0);
    ASSERT_TRUE(wait_for([&] { return flock(lock_, LOCK_EX | LOCK_NB) == 0; }, std::chrono::seconds(120),
                         std::chrono::milliseconds(50)))
        << "another JACK test held /tmp/uda-jack-tests.lock for two minutes";
    // A JACK host keeps at most eight servers; when others hold them all,
    // this one starts again once a place is free.
    const auto give_up = Clock::now() + std::chrono::seconds(60);
    while (!start_server()) {
      ASSERT_LT(Clock::now(), give_up) << "the JACK server did not come up; jackd said:\n" << server_log();
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }

  // What the last jackd started printed.
  std::string server_log() const {
    std::ifstream in(log_path_);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Starts jackd under a name of its own and waits until it answers; false
  // when it ended instead.
  bool start_server() {
    static int started = 0;
    if (!log_path_.empty()) unlink(log_path_.c_str());
    name_ = "uda-test-" + std::to_string(getpid()) + "-" + std::to_string(++started);
    setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
    log_path_ = testing::TempDir() + name_ + ".log";
    server_ = fork();
    if (server_ < 0) return false;
    if (server_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // a test that dies takes its server along
      const int log_fd = open(log_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(log_fd, 1);
      dup2(log_fd, 2);
      // A generous client time-out: under a loaded test run a slow client
      // would otherwise be thrown out with its ports.
      execlp("jackd", "jackd", "-n", name_.c_str(), "--no-realtime", "-t", "20000", "-d", "dummy", "-r", "48000",
             "-p", "1024", nullptr);
      _exit(127);
    }
    bool ended = false;
    const bool up = wait_for(
        [&] {
          if (waitpid(server_, nullptr, WNOHANG) == server_) return ended = true;
          jack_client_t* probe = jack_client_open("uda-probe", JackNoStartServer, nullptr);
          if (probe == nullptr) return false;
          jack_client_close(probe);
          return true;
        },
        std::chrono::seconds(20), std::chrono::milliseconds(20));
    if (up && !ended) return true;
    if (!ended) stop_server();
    server_ = -1;
    return false;
  }

  void stop_server() {
    // Not SIGKILL, unless it hangs past its client time-out: a killed server
    // keeps its place among the host's eight for good.
    kill(server_, SIGTERM);
    if (!wait_for([&] { return waitpid(server_, nullptr, WNOHANG) == server_; }, std::chrono::seconds(30))) {
      kill(server_, SIGKILL);
      waitpid(server_, nullptr, 0);
    }
  }

  void TearDown() override {
    if (server_ > 0) stop_server();
    if (!log_path_.empty()) unlink(log_path_.c_str());
    if (lock_ >= 0) close(lock_);
  }

  std::string name_, log_path_;
  pid_t server_ = -1;
  int lock_ = -1;
};

// A JACK client that listens to two audio inputs and keeps the loudest sample.
struct Listener {
  jack_client_t* client = nullptr;
  jack_port_t* in[2] = {};
  std::atomic<float> peak{0};

  static int process(jack_nframes_t frames, void* self) {
    auto* l = static_cast<Listener*>(self);
    for (jack_port_t* port : l->in) {
      const auto* samples = static_cast<const float*>(jack_port_get_buffer(port, frames));
      for (jack_nframes_t i = 0; i < frames; ++i) {
        const float a = std::fabs(samples[i]);
        if (a > l->peak.load(std::memory_order_relaxed)) l->peak.store(a, std::memory_order_relaxed);
      }
    }
    return 0;
  }

  bool open() {
    client = jack_client_open("uda-listener", JackNoStartServer, nullptr);
    if (client == nullptr) return false;
    in[0] = jack_port_register(client, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    in[1] = jack_port_register(client, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(client, process, this);
    return in[0] != nullptr && in[1] != nullptr && jack_activate(client) == 0;
  }

  // Connects every audio output of the client named UDA; how many.
  int connect_uda() {
    const char** ports = jack_get_ports(client, "^UDA:", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
    int n = 0;
    for (int i = 0; ports != nullptr && ports[i] != nullptr; ++i) {
      if (jack_connect(client, ports[i], jack_port_name(in[i % 2])) == 0) ++n;
    }
    jack_free(ports);
    return n;
  }

  ~Listener() {
    if (client != nullptr) jack_client_close(client);
  }
};

TEST_F(JackServer, TheSynthesizerPlaysThroughJack) {
  std::string error;
  auto synth = pc::sinks::make_synth_sink(error);
  ASSERT_TRUE(synth) << error;
  Listener listener;
  ASSERT_TRUE(listener.open());
  ASSERT_GE(listener.connect_uda(), 2);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_LT(listener.peak.load(), 0.001f) << "silent before the first note";
  synth->send(pc::MidiMessage{0, 3, {0x90, 65, 127}});
  EXPECT_TRUE(wait_for([&] { return listener.peak.load() > 0.01f; }, ARRIVAL))
      << "peak " << listener.peak.load();
  synth->send(pc::MidiMessage{0, 3, {0x80, 65, 127}});
  synth->close();
}

// What a JACK MIDI input port received.
struct Received {
  std::mutex mutex;
  std::vector<Bytes> messages;
};

void keep(double, std::vector<unsigned char>* message, void* into) {
  auto* r = static_cast<Received*>(into);
  std::lock_guard<std::mutex> lock(r->mutex);
  r->messages.push_back(*message);
}

TEST_F(JackServer, APortNamedThereGetsTheMessages) {
  Received received;
  RtMidiIn keyboard(RtMidi::UNIX_JACK, "uda-listener");
  keyboard.setCallback(keep, &received);
  keyboard.openVirtualPort("probe");
  std::string error;
  auto port = pc::sinks::make_port_sink(pc::sinks::PortChoice::NAMED, "probe", error);
  ASSERT_TRUE(port) << error;
  // What arrived, the probes left out.
  const auto messages = [&] {
    std::lock_guard<std::mutex> lock(received.mutex);
    std::vector<Bytes> out;
    for (const Bytes& m : received.messages)
      if (m != PROBE_ON && m != PROBE_OFF) out.push_back(m);
    return out;
  };
  const auto send = [&](const Bytes& m) { port->send(pc::MidiMessage{0, uint8_t(m.size()), {m[0], m[1], m[2]}}); };
  ASSERT_TRUE(until_heard(send, [&] {
    std::lock_guard<std::mutex> lock(received.mutex);
    return !received.messages.empty();
  }));
  port->send(pc::MidiMessage{0, 3, {0x90, 53, 127}});
  port->send(pc::MidiMessage{0, 2, {0xC0, 4}});
  port->send(pc::MidiMessage{0, 3, {0x80, 53, 127}});
  ASSERT_TRUE(wait_for([&] { return messages().size() >= 3; }, ARRIVAL)) << messages().size();
  EXPECT_EQ(messages(), (std::vector<Bytes>{{0x90, 53, 127}, {0xC0, 4}, {0x80, 53, 127}}));
  port->close();
}

// The server dies under a sending port: the sends and the close still
// return at once (the messages are dropped).
TEST_F(JackServer, APortWhoseServerDiedNeverHoldsTheProgramUp) {
  RtMidiIn keyboard(RtMidi::UNIX_JACK, "uda-listener");
  keyboard.openVirtualPort("probe");
  std::string error;
  auto port = pc::sinks::make_port_sink(pc::sinks::PortChoice::NAMED, "probe", error);
  ASSERT_TRUE(port) << error;
  stop_server();
  server_ = -1;
  std::atomic<bool> done{false};
  std::thread program([&] {
    for (int i = 0; i < 20000; ++i) port->send(pc::MidiMessage{0, 3, {0x90, uint8_t(i % 128), 127}});
    port->close();
    done = true;
  });
  if (!wait_for([&] { return done.load(); }, std::chrono::seconds(20))) {
    ADD_FAILURE() << "the port sink blocked";
    std::_Exit(1);  // the stuck thread cannot be joined
  }
  program.join();
}

TEST_F(JackServer, ANameNotThereFailsAndSaysWhatThereIs) {
  RtMidiIn keyboard(RtMidi::UNIX_JACK, "uda-listener");
  keyboard.openVirtualPort("probe");
  std::string error;
  auto port = pc::sinks::make_port_sink(pc::sinks::PortChoice::NAMED, "no-such-synth", error);
  EXPECT_FALSE(port);
  EXPECT_NE(error.find("no-such-synth"), std::string::npos) << error;
  EXPECT_NE(error.find("probe"), std::string::npos) << error;
}

TEST_F(JackServer, WithNoPortThereAVirtualPortIsOffered) {
  if (access("/dev/snd/seq", F_OK) == 0) GTEST_SKIP() << "the ALSA sequencer would get the virtual port";
  std::string error;
  auto port = pc::sinks::make_port_sink(pc::sinks::PortChoice::FIRST_OR_VIRTUAL, "", error);
  ASSERT_TRUE(port) << error;
  jack_client_t* looker = jack_client_open("uda-looker", JackNoStartServer, nullptr);
  ASSERT_NE(looker, nullptr);
  const char** ports = jack_get_ports(looker, "UDA", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput);
  EXPECT_NE(ports, nullptr);
  jack_free(ports);
  jack_client_close(looker);
}

}  // namespace

#endif  // UDA_TEST_JACK

#ifdef UDA_TEST_JACK
#include "support/capture.h"
#include "platform/mpu401/mpu401.h"
#include "platform/mpu401/midi_input.h"

namespace {

// A keyboard on JACK plays through the interface while thru is on; UDA's
// own output port is never taken as its input.
TEST_F(JackServer, AKeyboardThereSoundsThruAndMayVanish) {
  std::string error;
  auto own_output = pc::sinks::make_port_sink(pc::sinks::PortChoice::FIRST_OR_VIRTUAL, "", error);
  ASSERT_TRUE(own_output) << error;
  auto keyboard = std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, "uda-keyboard");
  keyboard->openVirtualPort("keys");

  using midi_test::Captured;
  auto seen = std::make_shared<Captured>();
  auto mpu = pc::make_mpu401(std::make_unique<midi_test::CaptureSink>(seen));
  mpu->out(0x331, 0x89);
  ASSERT_EQ(mpu->in(0x330), 0xFE);
  auto input = pc::sinks::open_midi_input(*mpu, "", error);
  ASSERT_TRUE(input) << error;

  const auto play = [&](const Bytes& m) { keyboard->sendMessage(&m); };
  ASSERT_TRUE(until_heard(play, [&] { return !seen->bytes().empty(); }));
  play({0x90, 60, 100});
  const auto last_is_the_note = [&] {
    std::lock_guard<std::mutex> lock(seen->mutex);
    return !seen->messages.empty() && Captured::text(seen->messages.back()) == "90 3c 64";
  };
  ASSERT_TRUE(wait_for(last_is_the_note, ARRIVAL)) << testing::PrintToString(seen->bytes());
  {
    std::lock_guard<std::mutex> lock(seen->mutex);
    seen->messages.erase(seen->messages.begin(), seen->messages.end() - 1);  // the probes
  }

  keyboard.reset();  // unplugged
  mpu->out(0x331, 0xD0);
  ASSERT_EQ(mpu->in(0x330), 0xFE);
  for (uint8_t b : {0x90, 53, 127}) mpu->out(0x330, b);
  mpu->out(0x331, 0x88);  // thru off: the keyboard's note is let go
  mpu->in(0x330);
  EXPECT_EQ(seen->bytes(), (std::vector<std::string>{"90 3c 64", "90 35 7f", "80 3c 7f"}));
  input.reset();
  mpu->shutdown();
}

}  // namespace
#endif  // UDA_TEST_JACK
