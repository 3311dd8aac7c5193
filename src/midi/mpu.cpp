// The MIDI interface driver. Everything is plain port polling with counted
// time-outs: no interrupts, no buffering, nothing read back but answers.
#include "midi/mpu.h"

#include "platform/load_state.h"
#include "platform/pc.h"

int16_t note_on_status = 0x90;
int16_t note_off_status = 0x80;

void midi_reset_state() {
  note_on_status = 0x90;
  note_off_status = 0x80;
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
    (void)mpu_read();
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
