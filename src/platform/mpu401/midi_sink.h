// What the emulated interface hands its MIDI messages to: one message, and
// the sink that takes it.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

// One complete MIDI message and the time (machine clock, microseconds) at
// which its last byte reached the interface.
struct MidiMessage {
  uint64_t time_us = 0;
  uint8_t size = 0;  // 1 to 3
  uint8_t bytes[3] = {0, 0, 0};
};

class MidiSink {
 public:
  virtual ~MidiSink() = default;
  // Where the messages go, as the user is told it: a file's path, a port's
  // name, "nothing".
  virtual std::string name() const = 0;
  // Takes one message; a sink that failed drops it silently.
  virtual void send(const MidiMessage& message) = 0;
  // The clock moved on (sinks that render audio catch up to it).
  virtual void advance(uint64_t now_us) { (void)now_us; }
  // Flushes and closes; the file written so far is complete and valid.
  virtual void close() {}
};

}  // namespace pc
