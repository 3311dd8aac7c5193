// The MIDI interface driver: polled port operations with time-outs, MIDI
// messages in intelligent mode (want-to-send-data before every message), the
// note status bytes for the configured channel, and the notes played at MIDI
// IN.
#pragma once

#include <cstdint>

constexpr uint16_t MPU_DATA_PORT = 0x330;  // read: a byte from the interface; write: a data byte
constexpr uint16_t MPU_STAT_PORT = 0x331;  // read: status; write: a command
constexpr uint8_t MPU_STATUS_NOT_READY = 0x40;  // status bit 6: cannot take a byte
constexpr uint8_t MPU_STATUS_NO_INPUT = 0x80;   // status bit 7: no byte waiting
constexpr uint8_t MPU_ACK = 0xFE;            // the answer to an accepted command
constexpr uint8_t MPU_CMD_RESET = 0xFF;      // reset
constexpr uint8_t MPU_CMD_THRU_OFF = 0x88;   // MIDI thru off
constexpr uint8_t MPU_CMD_THRU_ON = 0x89;    // MIDI thru on
constexpr uint8_t MPU_CMD_SEND_DATA = 0xD0;  // the next data bytes form one MIDI message
constexpr int MPU_TIMEOUT = 4095;            // status polls before a wait gives up
constexpr int16_t NO_BYTE = 255;             // third byte of a two-byte message

// mpu_command's result for a reply of 0x00, which would otherwise read as
// success; its low byte is the reply.
constexpr int16_t MPU_ZERO_REPLY = 0x100;
// midi_message's and program_change's result when the message would carry a
// byte out of its range (a status below 0x80 or of a system message, a data
// byte of 0x80 or more, a channel outside 1-16, a program outside 1-128);
// nothing is sent.
constexpr int16_t MIDI_REFUSED = 0x200;

// Status byte of note-on and note-off on the configured channel (0x90 / 0x80
// until mpu_set_channel sets them to 0x8F / 0x7F + channel).
extern int16_t note_on_status;
extern int16_t note_off_status;

// 0 when a byte waits at the data port, -1 when not (one status read).
int16_t mpu_input_status();
// The byte waiting at the data port (0-255), or -1 after MPU_TIMEOUT polls.
int16_t mpu_read();
// 0 when the interface can take a byte, -1 after the time-out; a byte the
// interface holds for reading is read on the way and kept for midi_in_note.
int16_t mpu_wait_ready();
// Writes the low byte to the data port once ready: 0, or -1 on time-out.
int16_t mpu_write_data(int16_t byte);
// Writes a command and reads its answer: 0 when acknowledged (0xFE), -1 on a
// time-out, the byte answered otherwise (MPU_ZERO_REPLY for 0x00).
int16_t mpu_command(int16_t command);
// One MIDI message after a want-to-send-data command; data2 NO_BYTE for a
// two-byte message. 0, the first failing step's result, or MIDI_REFUSED.
int16_t midi_message(int16_t status, int16_t data1, int16_t data2);
// Program change to program (1-128, sent as 0-127) on channel (1-16).
int16_t program_change(int channel, int program);
// Points the note status bytes at channel (1-16).
void mpu_set_channel(int channel);

// The note (0-127) of the next note-on with a velocity above 0 that came in
// at MIDI IN, on any channel, or -1 when none is there yet. Running status
// is followed; note-offs, other messages, system and real-time bytes and
// stray data bytes are passed over. Reads at most MIDI_IN_READS bytes a
// call, so a flood never holds up the caller's loop.
constexpr int MIDI_IN_READS = 48;
int16_t midi_in_note();
// Drops every MIDI IN byte not read yet (and the running status), so what
// was played before a question waits does not answer it.
void midi_in_flush();

// Puts the status bytes and MIDI IN back to their load-time values (for tests).
void midi_reset_state();
