// The emulated MIDI interface at ports 0x330 (data) and 0x331 (status and
// command), answering as the real intelligent-mode interface does, handing
// every complete MIDI message to a sink, and holding what arrives at MIDI IN
// for the program to read at the data port.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/backend.h"
#include "platform/mpu401/midi_sink.h"

namespace pc {

struct Mpu401Faults {
  // Answer every command with this byte instead of the acknowledge 0xFE
  // (0 = answer correctly).
  uint8_t wrong_ack = 0;
  // Report "not ready" for this many status reads after each byte written.
  uint32_t busy_polls = 0;
};

class Mpu401 : public PortDevice {
 public:
  // Bytes arriving at MIDI IN, from any thread: each channel message is
  // queued at the data port (status bit 7 clear while a byte waits; the
  // answer to a command is always read first) and passed to the sink while
  // thru is on; the machine is woken when something was queued.
  virtual void midi_in(const uint8_t* bytes, std::size_t count) = 0;
};

// Message times come from the machine clock (pc::now_us).
std::unique_ptr<Mpu401> make_mpu401(std::unique_ptr<MidiSink> sink, Mpu401Faults faults = {});

}  // namespace pc
