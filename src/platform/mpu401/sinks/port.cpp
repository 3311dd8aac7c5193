// The port sink: an RtMidi output port (ALSA sequencer, else JACK).
#include <RtMidi.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/mpu401/sinks/quiet.h"
#include "platform/mpu401/sinks/sinks.h"

namespace pc::sinks {
namespace {

constexpr const char* CLIENT_NAME = "UDA";
constexpr const char* VIRTUAL_PORT_NAME = "UDA";

// RtMidi reports problems through this instead of printing or throwing.
void note_error(RtMidiError::Type type, const std::string&, void* failed) {
  if (type != RtMidiError::WARNING && type != RtMidiError::DEBUG_WARNING) {
    *static_cast<bool*>(failed) = true;
  }
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

bool is_through_port(const std::string& name) {
  return lower(name).find("midi through") != std::string::npos;
}

// One API's output client with its error flag (which RtMidi keeps a pointer to).
struct Output {
  std::unique_ptr<RtMidiOut> midi;
  std::unique_ptr<bool> failed = std::make_unique<bool>(false);
};

Output open_output(RtMidi::Api api) {
  Output output;
  StderrMuted muted;
  try {
    output.midi = std::make_unique<RtMidiOut>(api, CLIENT_NAME);
    output.midi->setErrorCallback(note_error, output.failed.get());
  } catch (const RtMidiError&) {
    output.midi.reset();
  }
  return output;
}

// Messages go out on a thread of their own: an RtMidi send can block for
// good (a JACK client whose server died waits for room that never comes),
// and the program must never wait for it. What does not fit is dropped.
class PortSink final : public MidiSink {
 public:
  PortSink(Output output, std::string port) : port_(std::move(port)), shared_(std::make_shared<Shared>()) {
    shared_->output = std::move(output);
    worker_ = std::thread([shared = shared_] { run(*shared); });
  }
  ~PortSink() override { close(); }

  std::string name() const override { return "MIDI port \"" + printable(port_) + "\""; }

  void send(const MidiMessage& message) override {
    if (message.size == 0 || message.size > 3) return;
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (shared_->closing || shared_->queue.size() >= QUEUE_CAPACITY) return;
    shared_->queue.push_back(message);
    shared_->wake.notify_one();
  }

  // Sends what is queued (the last note-offs), then closes the port; a
  // sender stuck in the library is left behind rather than waited for.
  void close() override {
    if (!worker_.joinable()) return;
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->closing = true;
    shared_->wake.notify_one();
    const bool finished = shared_->done.wait_for(lock, CLOSE_WAIT, [&] { return shared_->finished; });
    lock.unlock();
    if (!finished) {
      worker_.detach();
      return;
    }
    worker_.join();
    StderrMuted muted;
    try {
      shared_->output.midi->closePort();
    } catch (const RtMidiError&) {
    }
    shared_->output.midi.reset();
  }

 private:
  static constexpr std::size_t QUEUE_CAPACITY = 4096;
  static constexpr std::chrono::milliseconds CLOSE_WAIT{500};

  struct Shared {
    std::mutex mutex;
    std::condition_variable wake, done;
    std::deque<MidiMessage> queue;
    bool closing = false, finished = false;
    Output output;
  };

  static void run(Shared& shared) {
    std::unique_lock<std::mutex> lock(shared.mutex);
    for (;;) {
      shared.wake.wait(lock, [&] { return shared.closing || !shared.queue.empty(); });
      if (shared.queue.empty()) break;
      const MidiMessage message = shared.queue.front();
      shared.queue.pop_front();
      lock.unlock();
      try {
        shared.output.midi->sendMessage(message.bytes, message.size);
      } catch (const RtMidiError&) {
        // The port went away: what follows is dropped.
      }
      lock.lock();
    }
    shared.finished = true;
    shared.done.notify_all();
  }

  std::string port_;
  std::shared_ptr<Shared> shared_;
  std::thread worker_;
};

}  // namespace

std::unique_ptr<MidiSink> make_port_sink(PortChoice choice, const std::string& name,
                                         std::string& error) {
  silence_library_logs();
  std::vector<Output> outputs;
  std::vector<RtMidi::Api> apis = {RtMidi::LINUX_ALSA};
  if (jack_server_running()) apis.push_back(RtMidi::UNIX_JACK);
  for (RtMidi::Api api : apis) {
    Output output = open_output(api);
    if (output.midi) outputs.push_back(std::move(output));
  }
  std::vector<std::string> seen;
  const std::string wanted = lower(name);
  for (Output& output : outputs) {
    StderrMuted muted;
    try {
      const unsigned count = output.midi->getPortCount();
      for (unsigned i = 0; i < count; ++i) {
        const std::string port = output.midi->getPortName(i);
        if (port.empty()) continue;
        seen.push_back(port);
        const bool take = choice == PortChoice::NAMED ? lower(port).find(wanted) != std::string::npos
                                                      : !is_through_port(port);
        if (!take) continue;
        *output.failed = false;
        output.midi->openPort(i, "UDA out");
        if (!*output.failed && output.midi->isPortOpen()) return std::make_unique<PortSink>(std::move(output), port);
      }
    } catch (const RtMidiError&) {
    }
  }
  if (choice == PortChoice::FIRST_OR_VIRTUAL) {
    for (Output& output : outputs) {
      StderrMuted muted;
      try {
        *output.failed = false;
        output.midi->openVirtualPort(VIRTUAL_PORT_NAME);
        if (!*output.failed) return std::make_unique<PortSink>(std::move(output), VIRTUAL_PORT_NAME);
      } catch (const RtMidiError&) {
      }
    }
    error = "no MIDI output port could be opened";
    return nullptr;
  }
  if (choice == PortChoice::NAMED) {
    error = "no MIDI output port named \"" + printable(name) + "\"";
    if (!seen.empty()) {
      error += " (there are:";
      for (std::size_t i = 0; i < seen.size(); ++i) error += (i == 0 ? " \"" : ", \"") + printable(seen[i]) + "\"";
      error += ")";
    }
  } else {
    error = "no MIDI output port found";
  }
  return nullptr;
}

}  // namespace pc::sinks
