// Channel messages out of a MIDI byte stream, as a receiver reads them:
// running status, real-time bytes inside messages, system exclusive and
// system common messages skipped, stray data bytes dropped. The emulated
// interface reads its MIDI IN with one, the driver the bytes it is handed.
#pragma once

#include <cstdint>

namespace pc {

class MidiStream {
 public:
  // Length of a channel message from its status byte.
  static uint8_t message_length(uint8_t status) {
    const uint8_t kind = status & 0xF0;
    return (kind == 0xC0 || kind == 0xD0) ? 2 : 3;
  }

  // Takes one byte; the length of the channel message it completed in out
  // (the status byte, one or two data bytes, the rest 0), else 0.
  uint8_t feed(uint8_t byte, uint8_t (&out)[3]) {
    if (byte >= 0xF8) return 0;  // clock, active sensing, start/stop: dropped
    if (byte >= 0xF0) {
      // System exclusive (0xF0 … 0xF7) and system common messages cancel
      // running status; their data bytes are skipped until the next status.
      reset();
      return 0;
    }
    if (byte >= 0x80) {
      status_ = byte;
      have_ = 0;
      return 0;
    }
    if (status_ == 0) return 0;  // data with no status (or inside sysex)
    data_[have_++] = byte;
    const uint8_t length = message_length(status_);
    if (have_ + 1 < length) return 0;
    out[0] = status_;
    out[1] = data_[0];
    out[2] = length == 3 ? data_[1] : 0;
    have_ = 0;  // running status: the status stays for the next message
    return length;
  }

  // Forgets the running status and any message begun.
  void reset() {
    status_ = 0;
    have_ = 0;
  }

 private:
  uint8_t status_ = 0;
  uint8_t data_[2] = {0, 0};
  uint8_t have_ = 0;
};

}  // namespace pc
