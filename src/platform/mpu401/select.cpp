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

// Shared by the whole process: each attach clears it, then the default chain and the MIDI IN setup
// write to it. It stays empty when neither has anything to tell.
std::string notice;

// Takes everything and plays nothing: the interface still answers.
class NullSink final : public MidiSink {
 public:
  std::string name() const override { return "nothing"; }
  void send(const MidiMessage&) override {}
};

// The interface together with its MIDI IN port, which is closed first so
// that no input arrives at a device on its way out.
class InterfaceWithInput final : public Mpu401 {
 public:
  explicit InterfaceWithInput(std::unique_ptr<Mpu401> device) : device_(std::move(device)) {}
  ~InterfaceWithInput() override { shutdown(); }

  // Separate from the constructor because an input port is opened with a reference to this object,
  // which must exist first.
  void connect(std::unique_ptr<MidiInput> input) { input_ = std::move(input); }

  uint8_t in(uint16_t port) override { return device_->in(port); }
  void out(uint16_t port, uint8_t value) override { device_->out(port, value); }
  void advance(uint64_t now) override { device_->advance(now); }
  void midi_in(const uint8_t* bytes, std::size_t count) override { device_->midi_in(bytes, count); }
  void shutdown() override {
    // Destroying the input waits for its last callback, and for a port search still running, so no
    // other thread is inside device_ when it shuts down. A second call, from the destructor, finds
    // no input left and a device already without its sink.
    input_.reset();
    device_->shutdown();
  }

 private:
  std::unique_ptr<Mpu401> device_;
  std::unique_ptr<MidiInput> input_;
};

std::string env(const char* name, bool& set) {
  const char* value = std::getenv(name);
  // A variable set to the empty string counts as unset, so an empty UDA_MIDI takes the default
  // chain.
  set = value != nullptr && *value != '\0';
  return set ? value : "";
}

std::string in_current_directory(const char* name) {
  std::vector<char> buffer(4096);
  // Without a directory the bare name is returned, which still opens relative to the current one.
  if (getcwd(buffer.data(), buffer.size()) == nullptr) return name;
  std::string path = buffer.data();
  // In the root directory the path already ends in a slash and gets no second one.
  if (path.empty() || path.back() != '/') path += '/';
  return path + name;
}

// Walks the default chain: the first entry that opens serves. Falling back
// to the last one, the recording, or past it is announced in the notice.
std::unique_ptr<MidiSink> default_sink(const std::vector<SinkEntry>& table) {
  std::vector<const SinkEntry*> chain;
  for (const SinkEntry& entry : table) {
    // An entry with no text for what is missing, such as smf, can only be chosen by name.
    if (!entry.missing.empty()) chain.push_back(&entry);
  }
  std::string not_found, error;
  for (const SinkEntry* entry : chain) {
    const bool last = entry == chain.back();
    // Cleared for each entry, so the notice after a complete failure gives the last entry's reason
    // alone.
    error.clear();
    auto sink = entry->open("", true, error);
    if (sink && !last) return sink;
    if (sink) {
      notice = "no " + not_found + " found; what UDA played is in " + sink->name() + "; choose with UDA_MIDI";
      return sink;
    }
    // Collects what was tried before the last entry: synth and port both failing give "audio
    // output or MIDI port".
    if (!last) not_found += (not_found.empty() ? "" : " or ") + entry->missing;
  }
  auto sink = std::make_unique<NullSink>();
  notice = "no " + not_found + " found";
  if (!chain.empty()) notice += ", and no " + chain.back()->missing + " can be made (" + error + ")";
  notice += "; UDA plays to " + sink->name() + "; choose with UDA_MIDI";
  return sink;
}

// The sink UDA_MIDI names as name[:argument]; nullptr and the reason when it
// cannot be opened, nullptr and no reason when choice names no sink.
std::unique_ptr<MidiSink> chosen_sink(const std::vector<SinkEntry>& table, const std::string& choice,
                                      std::string& error) {
  const std::size_t colon = choice.find(':');
  const std::string argument = colon == std::string::npos ? "" : choice.substr(colon + 1);
  // A colon with nothing after it, as in "smf:", is refused as naming no sink.
  if (colon != std::string::npos && argument.empty()) return nullptr;
  for (const SinkEntry& entry : table) {
    // Only the first colon splits, so "wav:a:b" opens the file "a:b". An entry that refuses its
    // argument, as synth does with "synth:x", returns nullptr and leaves error empty, so the
    // caller reports an unknown choice.
    if (entry.name == choice.substr(0, colon)) return entry.open(argument, false, error);
  }
  return nullptr;
}

// "synth, port[:name], ..., none", for the line that refuses a choice.
std::string choices(const std::vector<SinkEntry>& table) {
  std::string text;
  for (const SinkEntry& entry : table) text += entry.usage + ", ";
  return text + "none";
}

void add_notice(const std::string& line) {
  if (!notice.empty()) notice += "\n";
  notice += line;
}

}  // namespace

const std::vector<SinkEntry>& sink_table() {
  // The order is the fallback order of the default chain, and the last entry with a missing text
  // is its last resort.
  static const std::vector<SinkEntry> table = {
      {"synth", "synth", "audio output",
       [](const std::string& argument, bool, std::string& error) -> std::unique_ptr<MidiSink> {
         return argument.empty() ? make_synth_sink(error) : nullptr;
       }},
      // Chosen, it offers a virtual port when there is no real one; by
      // default only a real port will do.
      {"port", "port[:name]", "MIDI port",
       [](const std::string& argument, bool by_default, std::string& error) {
         if (by_default) return make_port_sink(PortChoice::FIRST_EXISTING, "", error);
         return make_port_sink(argument.empty() ? PortChoice::FIRST_OR_VIRTUAL : PortChoice::NAMED, argument,
                               error);
       }},
      {"smf", "smf:FILE", "",
       [](const std::string& argument, bool, std::string& error) -> std::unique_ptr<MidiSink> {
         return argument.empty() ? nullptr : make_smf_sink(argument, error);
       }},
      {"wav", "wav:FILE", "recording",
       [](const std::string& argument, bool by_default, std::string& error) -> std::unique_ptr<MidiSink> {
         if (by_default) return make_wav_sink(in_current_directory(SESSION_RECORDING), error);
         return argument.empty() ? nullptr : make_wav_sink(argument, error);
       }},
  };
  return table;
}

bool attach_midi_from_environment(std::string& error_line, const std::vector<SinkEntry>& table) {
  notice.clear();
  error_line.clear();
  bool set = false;
  const std::string choice = env("UDA_MIDI", set);
  std::unique_ptr<MidiSink> sink;
  if (!set) {
    sink = default_sink(table);
  } else if (choice == "none") {
    error_line = "UDA_MIDI=none: no MIDI interface";
    attach_port_device(nullptr);
    return false;
  } else {
    std::string error;
    sink = chosen_sink(table, choice, error);
    // An empty error is what separates a choice that names no sink from a sink that failed to
    // open.
    if (!sink && error.empty()) {
      error_line = "UDA_MIDI=" + printable(choice) + " is not one of " + choices(table);
      attach_port_device(nullptr);
      return false;
    }
    if (!sink) {
      error_line = "UDA_MIDI=" + printable(choice) + ": " + error + "; choose another with UDA_MIDI (" + choices(table) + ")";
      attach_port_device(nullptr);
      return false;
    }
  }

  // The wrapper is made before any input is opened, because the input keeps a reference to it and
  // delivers through its midi_in.
  auto device = std::make_unique<InterfaceWithInput>(make_mpu401(std::move(sink)));
  bool input_set = false;
  const std::string input_choice = env("UDA_MIDI_IN", input_set);
  if (!input_set) {
    device->connect(open_midi_input_later(*device));
  } else if (input_choice == "port" || input_choice.rfind("port:", 0) == 0) {
    // "port" and "port:" both leave the name empty, which takes the first suitable port;
    // "port:Key" looks for "Key".
    const std::string name = input_choice.size() > 5 ? input_choice.substr(5) : "";
    std::string error;
    auto input = open_midi_input(*device, name, error);
    if (input) {
      device->connect(std::move(input));
    } else {
      // A missing input is only a notice: the interface is still attached and plays.
      add_notice("UDA_MIDI_IN=" + printable(input_choice) + ": " + error + "; MIDI IN is off");
    }
  } else if (input_choice != "none") {
    add_notice("UDA_MIDI_IN=" + printable(input_choice) + ": not understood (port[:name] or none); MIDI IN is off");
  }
  // Moving the pointer leaves the object where it is, so the input's reference to it stays valid.
  attach_port_device(std::move(device));
  return true;
}

const std::string& midi_notice_line() { return notice; }

}  // namespace pc::sinks
