// The MIDI interface driver. Everything is plain port polling with counted
// time-outs: no interrupts; MIDI IN is read when the program asks for a
// note, and what the command path reads out of its way is kept for then.
#include "midi/mpu.h"

#include "platform/load_state.h"
#include "platform/midi_stream.h"
#include "platform/pc.h"

int16_t note_on_status = 0x90;
int16_t note_off_status = 0x80;

namespace {

// MIDI IN bytes mpu_wait_ready read out of the way, oldest first; a byte
// that finds it full is dropped.
constexpr int KEPT_CAPACITY = 32;
uint8_t kept[KEPT_CAPACITY];
int kept_first = 0, kept_count = 0;
pc::MidiStream midi_in_stream;

// MIDI IN bytes flush reads at most: more than the interface holds, so a
// flood still arriving cannot keep it going.
constexpr int FLUSH_READS = 512;

void keep_aside(int16_t byte) {
  if (byte < 0 || kept_count == KEPT_CAPACITY) return;
  kept[(kept_first + kept_count++) % KEPT_CAPACITY] = uint8_t(byte);
}

// The next MIDI IN byte: one kept aside, else one waiting at the data port,
// else -1.
int16_t next_in_byte() {
  if (kept_count != 0) {
    const uint8_t byte = kept[kept_first];
    kept_first = (kept_first + 1) % KEPT_CAPACITY;
    --kept_count;
    return byte;
  }
  if (mpu_input_status() != 0) return -1;
  return pc::port_in(MPU_DATA_PORT);
}

}  // namespace

void midi_reset_state() {
  note_on_status = 0x90;
  note_off_status = 0x80;
  kept_first = 0;
  kept_count = 0;
  midi_in_stream.reset();
}
const pc::LoadStateReset load_state_reset(midi_reset_state);

int16_t mpu_input_status() {
  return (pc::port_in(MPU_STAT_PORT) & MPU_STATUS_NO_INPUT) == 0 ? 0 : -1;
}

int16_t mpu_read() {
  for (int i = 0; i < MPU_TIMEOUT; ++i) {
    if (mpu_input_status() == 0) return pc::port_in(MPU_DATA_PORT);
  }
  return -1;
}

int16_t mpu_wait_ready() {
  for (int i = 0; i < MPU_TIMEOUT; ++i) {
    if ((pc::port_in(MPU_STAT_PORT) & MPU_STATUS_NOT_READY) == 0) return 0;
    // The interface may be held up by a byte it wants to deliver.
    keep_aside(mpu_read());
  }
  return -1;
}

int16_t mpu_write_data(int16_t byte) {
  if (mpu_wait_ready() != 0) return -1;
  pc::port_out(MPU_DATA_PORT, uint8_t(byte));
  return 0;
}

int16_t mpu_command(int16_t command) {
  if (mpu_wait_ready() != 0) return -1;
  pc::port_out(MPU_STAT_PORT, uint8_t(command));
  const int16_t reply = mpu_read();
  if (reply == MPU_ACK) return 0;
  // A zero answer is a failure too, and must not look like success.
  return reply == 0 ? MPU_ZERO_REPLY : reply;
}

namespace {

bool is_data_byte(int16_t value) { return value >= 0 && value < 0x80; }
bool is_channel_status(int16_t value) { return value >= 0x80 && value <= 0xEF; }

}  // namespace

int16_t midi_message(int16_t status, int16_t data1, int16_t data2) {
  // A byte out of range would be read as another status by the synthesizer
  // (a real-time Start, a note that never ends): refuse the whole message.
  if (!is_channel_status(status) || !is_data_byte(data1) ||
      (data2 != NO_BYTE && !is_data_byte(data2))) {
    return MIDI_REFUSED;
  }
  const int16_t result = mpu_command(MPU_CMD_SEND_DATA);
  if (result != 0) return result;
  if (mpu_write_data(status) != 0) return -1;
  if (mpu_write_data(data1) != 0) return -1;
  if (data2 != NO_BYTE) return mpu_write_data(data2);
  return 0;
}

void mpu_set_channel(int channel) {
  note_on_status = static_cast<int16_t>(0x8F + channel);
  note_off_status = static_cast<int16_t>(0x7F + channel);
}

int16_t program_change(int channel, int program) {
  if (channel < 1 || channel > 16 || program < 1 || program > 128) return MIDI_REFUSED;
  return midi_message(int16_t(0xBF + channel), int16_t(program - 1), NO_BYTE);
}

int16_t midi_in_note() {
  for (int i = 0; i < MIDI_IN_READS; ++i) {
    const int16_t byte = next_in_byte();
    if (byte < 0) return -1;
    uint8_t message[3];
    if (midi_in_stream.feed(uint8_t(byte), message) == 3 && (message[0] & 0xF0) == 0x90 && message[2] != 0) {
      return message[1];
    }
  }
  return -1;
}

void midi_in_flush() {
  kept_count = 0;
  for (int i = 0; i < FLUSH_READS && next_in_byte() >= 0; ++i) {
  }
  midi_in_stream.reset();
}
