// The MIDI interface and its sink, as the environment asks for them.
#include "platform/mpu401/select.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/machine.h"
#include "platform/mpu401/mpu401.h"
#include "platform/mpu401/midi_input.h"
#include "platform/mpu401/sinks/quiet.h"
#include "platform/mpu401/sinks/sinks.h"

namespace pc::sinks {
namespace {

constexpr const char* SESSION_RECORDING = "uda-session.wav";
constexpr const char* CHOICES = "synth, port[:name], smf:FILE, wav:FILE, none";

std::string notice;

// Takes everything and plays nothing: the interface still answers.
class NullSink final : public MidiSink {
 public:
  void send(const MidiMessage&) override {}
};

// The interface together with its MIDI IN port, which is closed first so
// that no input arrives at a device on its way out.
class InterfaceWithInput final : public Mpu401 {
 public:
  explicit InterfaceWithInput(std::unique_ptr<Mpu401> device) : device_(std::move(device)) {}
  ~InterfaceWithInput() override { shutdown(); }

  void connect(std::unique_ptr<MidiInput> input) { input_ = std::move(input); }

  uint8_t in(uint16_t port) override { return device_->in(port); }
  void out(uint16_t port, uint8_t value) override { device_->out(port, value); }
  void advance(uint64_t now) override { device_->advance(now); }
  void midi_in(const uint8_t* bytes, std::size_t count) override { device_->midi_in(bytes, count); }
  void shutdown() override {
    input_.reset();
    device_->shutdown();
  }

 private:
  std::unique_ptr<Mpu401> device_;
  std::unique_ptr<MidiInput> input_;
};

std::string env(const char* name, bool& set) {
  const char* value = std::getenv(name);
  set = value != nullptr && *value != '\0';
  return set ? value : "";
}

std::string in_current_directory(const char* name) {
  std::vector<char> buffer(4096);
  if (getcwd(buffer.data(), buffer.size()) == nullptr) return name;
  std::string path = buffer.data();
  if (path.empty() || path.back() != '/') path += '/';
  return path + name;
}

// The sink UDA_MIDI names; nullptr and the reason when it cannot be opened,
// nullptr and no reason when choice names no sink.
std::unique_ptr<MidiSink> chosen_sink(const std::string& choice, std::string& error) {
  if (choice == "synth") return make_synth_sink(error);
  if (choice == "port") return make_port_sink(PortChoice::FIRST_OR_VIRTUAL, "", error);
  if (choice.rfind("port:", 0) == 0 && choice.size() > 5) {
    return make_port_sink(PortChoice::NAMED, choice.substr(5), error);
  }
  if (choice.rfind("smf:", 0) == 0 && choice.size() > 4) return make_smf_sink(choice.substr(4), error);
  if (choice.rfind("wav:", 0) == 0 && choice.size() > 4) return make_wav_sink(choice.substr(4), error);
  return nullptr;
}

// With nothing chosen: the synthesizer, a real MIDI port, a recording, and
// at the very least an interface that answers and plays nothing.
std::unique_ptr<MidiSink> default_sink() {
  std::string error;
  if (auto sink = make_synth_sink(error)) return sink;
  if (auto sink = make_port_sink(PortChoice::FIRST_EXISTING, "", error)) return sink;
  const std::string recording = in_current_directory(SESSION_RECORDING);
  if (auto sink = make_wav_sink(recording, error)) {
    notice = "no audio output or MIDI port found; what UDA played is in " + printable(recording) +
             "; choose with UDA_MIDI";
    return sink;
  }
  notice = "no audio output or MIDI port found, and no recording can be made (" + error +
           "); UDA plays to nothing; choose with UDA_MIDI";
  return std::make_unique<NullSink>();
}

void add_notice(const std::string& line) {
  if (!notice.empty()) notice += "\n";
  notice += line;
}

}  // namespace

bool attach_midi_from_environment(std::string& error_line) {
  notice.clear();
  error_line.clear();
  bool set = false;
  const std::string choice = env("UDA_MIDI", set);
  std::unique_ptr<MidiSink> sink;
  if (!set) {
    sink = default_sink();
  } else if (choice == "none") {
    error_line = "UDA_MIDI=none: no MIDI interface";
    attach_port_device(nullptr);
    return false;
  } else {
    std::string error;
    sink = chosen_sink(choice, error);
    if (!sink && error.empty()) {
      error_line = "UDA_MIDI=" + printable(choice) + " is not one of " + CHOICES;
      attach_port_device(nullptr);
      return false;
    }
    if (!sink) {
      error_line = "UDA_MIDI=" + printable(choice) + ": " + error + "; choose another with UDA_MIDI (" + CHOICES + ")";
      attach_port_device(nullptr);
      return false;
    }
  }

  auto device = std::make_unique<InterfaceWithInput>(make_mpu401(std::move(sink)));
  bool input_set = false;
  const std::string input_choice = env("UDA_MIDI_IN", input_set);
  if (!input_set || input_choice == "port" || input_choice.rfind("port:", 0) == 0) {
    const std::string name = input_choice.size() > 5 ? input_choice.substr(5) : "";
    std::string error;
    auto input = open_midi_input(*device, name, error);
    if (input) {
      device->connect(std::move(input));
    } else if (input_set) {
      add_notice("UDA_MIDI_IN=" + printable(input_choice) + ": " + error + "; MIDI IN is off");
    }
  } else if (input_choice != "none") {
    add_notice("UDA_MIDI_IN=" + printable(input_choice) + ": not understood (port[:name] or none); MIDI IN is off");
  }
  attach_port_device(std::move(device));
  return true;
}

const std::string& midi_notice_line() { return notice; }

}  // namespace pc::sinks
