// MIDI IN of the emulated interface: an RtMidi input port (ALSA sequencer,
// else JACK) whose bytes go to Mpu401::midi_in from RtMidi's own thread.
#pragma once

#include <memory>
#include <string>

#include "platform/mpu401/mpu401.h"

namespace pc::sinks {

// An open input port; destroying it closes the port and waits for the last
// callback, so it must go before the device it feeds.
class MidiInput {
 public:
  virtual ~MidiInput() = default;
};

// name empty: the first input port that is not a "Midi Through" port nor
// one of UDA's own; otherwise the first whose name contains name. nullptr
// and a one-line reason in error when there is none.
std::unique_ptr<MidiInput> open_midi_input(Mpu401& device, const std::string& name, std::string& error);

// open_midi_input of the first input port on a thread of its own, so the
// start does not wait for the search (with a JACK server running it asks
// that server too, about 90 ms); no port found is no error.
std::unique_ptr<MidiInput> open_midi_input_later(Mpu401& device);

}  // namespace pc::sinks
