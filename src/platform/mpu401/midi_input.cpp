// MIDI IN through RtMidi.
#include "platform/mpu401/midi_input.h"

#include <RtMidi.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <thread>
#include <vector>

#include "platform/mpu401/sinks/quiet.h"

namespace pc::sinks {
namespace {

constexpr const char* CLIENT_NAME = "UDA";

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

// A port of UDA's own clients ("UDA:…", or "UDA-01:…" where JACK made the
// name unique): taking one would feed UDA's output back to it, a loop of thru.
bool is_own(const std::string& port) {
  const std::string own = CLIENT_NAME;
  return port.size() > own.size() && port.compare(0, own.size(), own) == 0 &&
         (port[own.size()] == ':' || port[own.size()] == '-');
}

bool is_through(const std::string& port) { return lower(port).find("midi through") != std::string::npos; }

void ignore_error(RtMidiError::Type, const std::string&, void*) {}

void deliver(double, std::vector<unsigned char>* message, void* device) {
  if (message != nullptr && !message->empty()) {
    static_cast<Mpu401*>(device)->midi_in(message->data(), message->size());
  }
}

class RtInput final : public MidiInput {
 public:
  explicit RtInput(std::unique_ptr<RtMidiIn> midi) : midi_(std::move(midi)) {}
  ~RtInput() override {
    StderrMuted muted;
    try {
      midi_->cancelCallback();
      midi_->closePort();
    } catch (const RtMidiError&) {
    }
    midi_.reset();
  }

 private:
  std::unique_ptr<RtMidiIn> midi_;
};

// The search; mute: standard error leads nowhere meanwhile (only on the main
// thread: muting is for the whole process, and another thread's message
// would be lost).
std::unique_ptr<MidiInput> find_input(Mpu401& device, const std::string& name, bool mute, std::string& error) {
  silence_library_logs();
  const std::string wanted = lower(name);
  std::vector<RtMidi::Api> apis = {RtMidi::LINUX_ALSA};
  if (jack_server_running(mute)) apis.push_back(RtMidi::UNIX_JACK);
  for (RtMidi::Api api : apis) {
    std::optional<StderrMuted> muted;
    if (mute) muted.emplace();
    try {
      auto midi = std::make_unique<RtMidiIn>(api, CLIENT_NAME);
      midi->setErrorCallback(ignore_error, nullptr);
      const unsigned count = midi->getPortCount();
      for (unsigned i = 0; i < count; ++i) {
        const std::string port = midi->getPortName(i);
        if (port.empty() || is_own(port)) continue;
        const bool take = wanted.empty() ? !is_through(port) : lower(port).find(wanted) != std::string::npos;
        if (!take) continue;
        // System exclusive, clock and active sensing are of no use here.
        midi->ignoreTypes(true, true, true);
        midi->setCallback(deliver, &device);
        midi->openPort(i, "UDA in");
        if (midi->isPortOpen()) return std::make_unique<RtInput>(std::move(midi));
        midi->cancelCallback();
      }
    } catch (const RtMidiError&) {
    }
  }
  error = name.empty() ? "no MIDI input port found" : "no MIDI input port named \"" + printable(name) + "\"";
  return nullptr;
}

// The port being opened on its own thread; destroying it waits for the
// thread, then closes the port.
class LaterInput final : public MidiInput {
 public:
  explicit LaterInput(Mpu401& device)
      : thread_([this, &device] {
          std::string error;
          input_ = find_input(device, "", false, error);
        }) {}
  ~LaterInput() override {
    thread_.join();
    input_.reset();
  }

 private:
  std::unique_ptr<MidiInput> input_;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<MidiInput> open_midi_input_later(Mpu401& device) {
  silence_library_logs();  // here, since it sets a variable of the environment
  return std::make_unique<LaterInput>(device);
}

std::unique_ptr<MidiInput> open_midi_input(Mpu401& device, const std::string& name, std::string& error) {
  return find_input(device, name, true, error);
}

}  // namespace pc::sinks
