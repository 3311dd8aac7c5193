// The driver on the scripted machine: the bytes it puts on the ports, the
// messages a synthesizer gets, and how it fails.
#include "midi/mpu.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/capture.h"
#include "platform/headless/headless.h"
#include "platform/machine.h"
#include "platform/mpu401/mpu401.h"
#include "platform/pc.h"
#include "base/settings.h"

namespace {

using midi_test::Captured;
using Session = pc::headless::Session;
using Options = pc::headless::Options;
using Writes = std::vector<std::pair<uint16_t, uint8_t>>;
using Texts = std::vector<std::string>;

// Runs body on the machine (the settings at their defaults) and ends.
void run(Session& m, const std::function<void()>& body) {
  m.run([&] {
    settings_defaults();
    midi_reset_state();
    body();
    pc::exit(0);
  });
}

Writes writes(const Session& m) {
  Writes out;
  for (const auto& w : m.port_writes()) out.emplace_back(w.port, w.value);
  return out;
}

Texts messages(const Session& m) {
  Texts out;
  for (const auto& msg : m.midi()) out.push_back(Captured::text(msg));
  return out;
}

void use_channel(int channel) {
  mpu_set_channel(channel);
}

struct NoteCase {
  int channel, key;
  uint8_t on, off;
};

class NoteBytes : public testing::TestWithParam<NoteCase> {};

TEST_P(NoteBytes, AcknowledgedCommandThenStatusKeyAndVelocity) {
  const NoteCase c = GetParam();
  Session m;
  int16_t on = 1, off = 1;
  run(m, [&] {
    use_channel(c.channel);
    on = midi_message(note_on_status, int16_t(c.key + 52), 127);
    off = midi_message(note_off_status, int16_t(c.key + 52), 127);
  });
  EXPECT_EQ(on, 0);
  EXPECT_EQ(off, 0);
  const uint8_t note = uint8_t(c.key + 52);
  EXPECT_EQ(writes(m), (Writes{{0x331, 0xD0}, {0x330, c.on}, {0x330, note}, {0x330, 127},
                               {0x331, 0xD0}, {0x330, c.off}, {0x330, note}, {0x330, 127}}));
  ASSERT_EQ(m.midi().size(), 2u);
  EXPECT_EQ(m.midi()[0].size, 3);
  EXPECT_EQ(m.midi()[0].bytes[0], c.on);
  EXPECT_EQ(m.midi()[1].bytes[0], c.off);
  EXPECT_EQ(m.midi()[1].bytes[1], note);
  EXPECT_EQ(m.midi()[1].bytes[2], 127);
}

INSTANTIATE_TEST_SUITE_P(Driver, NoteBytes,
                         testing::Values(NoteCase{1, 1, 0x90, 0x80}, NoteCase{1, 25, 0x90, 0x80},
                                         NoteCase{10, 13, 0x99, 0x89}, NoteCase{16, 7, 0x9F, 0x8F}));

// Also after an earlier run in the same process left another channel.
TEST(Driver, StatusBytesStartAsChannelOne) {
  {
    Session earlier;
    run(earlier, [] { use_channel(10); });
  }
  Session m;
  EXPECT_EQ(note_on_status, 0x90);
  EXPECT_EQ(note_off_status, 0x80);
}

struct ProgramCase {
  int channel, program;
  Writes sent;
  int16_t result;
};

class ProgramChange : public testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramChange, SendsTheProgramLessOneOrRefusesIt) {
  const ProgramCase c = GetParam();
  Session m;
  int16_t result = 1;
  run(m, [&] {
    result = program_change(c.channel, c.program);
  });
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(writes(m), c.sent);
}

INSTANTIATE_TEST_SUITE_P(
    Driver, ProgramChange,
    testing::Values(ProgramCase{1, 1, {{0x331, 0xD0}, {0x330, 0xC0}, {0x330, 0x00}}, 0},
                    ProgramCase{16, 128, {{0x331, 0xD0}, {0x330, 0xCF}, {0x330, 0x7F}}, 0},
                    ProgramCase{10, 5, {{0x331, 0xD0}, {0x330, 0xC9}, {0x330, 0x04}}, 0},
                    // Out of range: program 0 would send 0xFF, 129 and up a
                    // status byte; channel 0 or 17 a wrong status.
                    ProgramCase{1, 0, {}, MIDI_REFUSED}, ProgramCase{1, 129, {}, MIDI_REFUSED},
                    ProgramCase{1, 251, {}, MIDI_REFUSED}, ProgramCase{1, -3, {}, MIDI_REFUSED},
                    ProgramCase{0, 5, {}, MIDI_REFUSED}, ProgramCase{17, 5, {}, MIDI_REFUSED}));

struct RefusedCase {
  int16_t status, data1, data2;
};

class OutOfRange : public testing::TestWithParam<RefusedCase> {};

TEST_P(OutOfRange, NothingIsSentForAByteOutsideItsRange) {
  const RefusedCase c = GetParam();
  Session m;
  int16_t result = 0;
  run(m, [&] { result = midi_message(c.status, c.data1, c.data2); });
  EXPECT_EQ(result, MIDI_REFUSED);
  EXPECT_EQ(writes(m), Writes{});
  EXPECT_EQ(messages(m), Texts{});
}

INSTANTIATE_TEST_SUITE_P(Driver, OutOfRange,
                         testing::Values(RefusedCase{0x90, 0x80, 127}, RefusedCase{0x90, 60, 0x80},
                                         RefusedCase{0x90, 60, 0xFA}, RefusedCase{0x90, -1, 127},
                                         RefusedCase{0x90, 300, 127}, RefusedCase{0x7F, 60, 127},
                                         RefusedCase{0xF0, 60, 127}, RefusedCase{0xFA, 1, NO_BYTE},
                                         RefusedCase{0x190, 60, 127}));

TEST(Driver, TwoByteMessageEndsAfterTheFirstDataByte) {
  Session m;
  int16_t result = 1;
  run(m, [&] { result = midi_message(0xC3, 0x7F, NO_BYTE); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(writes(m), (Writes{{0x331, 0xD0}, {0x330, 0xC3}, {0x330, 0x7F}}));
  EXPECT_EQ(messages(m), (Texts{"c3 7f"}));
}

TEST(Driver, CommandsAreAcknowledged) {
  Session m;
  std::vector<int16_t> results;
  run(m, [&] {
    for (int16_t c : {MPU_CMD_RESET, MPU_CMD_THRU_ON, MPU_CMD_THRU_OFF}) results.push_back(mpu_command(c));
  });
  EXPECT_EQ(results, (std::vector<int16_t>{0, 0, 0}));
  EXPECT_EQ(writes(m), (Writes{{0x331, 0xFF}, {0x331, 0x89}, {0x331, 0x88}}));
}

// Ports with nothing behind them read 0xFF; this counts the reads.
class NoInterface : public pc::PortDevice {
 public:
  uint64_t* status_reads;
  uint64_t* data_reads;
  NoInterface(uint64_t* s, uint64_t* d) : status_reads(s), data_reads(d) {}
  uint8_t in(uint16_t port) override {
    ++*(port == 0x331 ? status_reads : data_reads);
    return 0xFF;
  }
  void out(uint16_t, uint8_t) override {}
};

TEST(Driver, ResetWithNoInterfaceFailsAfterTheFullTimeOut) {
  Session m(Options{.midi = Options::Midi::NONE_ATTACHED});
  uint64_t status_reads = 0, data_reads = 0;
  int16_t result = 0;
  run(m, [&] {
    pc::attach_port_device(std::make_unique<NoInterface>(&status_reads, &data_reads));
    result = mpu_command(MPU_CMD_RESET);
  });
  EXPECT_EQ(result, -1);
  EXPECT_EQ(status_reads, uint64_t(MPU_TIMEOUT) * (1 + MPU_TIMEOUT));
  EXPECT_EQ(data_reads, 0u);
  EXPECT_EQ(writes(m), Writes{}) << "the command is never written";
}

TEST(Driver, ResetWithNothingAttachedFails) {
  Session m(Options{.midi = Options::Midi::NONE_ATTACHED});
  int16_t result = 0;
  run(m, [&] { result = mpu_command(MPU_CMD_RESET); });
  EXPECT_EQ(result, -1);
}

// Answers every command with one byte, 0x00 included (which the fault
// options of the machine cannot give).
class Answering : public pc::PortDevice {
 public:
  explicit Answering(uint8_t answer) : answer_(answer) {}
  uint8_t in(uint16_t port) override {
    if (port == 0x331) return waiting_ ? 0x40 : 0x80;
    waiting_ = false;
    return answer_;
  }
  void out(uint16_t port, uint8_t) override { waiting_ = waiting_ || port == 0x331; }

 private:
  uint8_t answer_;
  bool waiting_ = false;
};

class WrongAcknowledge : public testing::TestWithParam<uint8_t> {};

TEST_P(WrongAcknowledge, IsReturnedAndAZeroNeverReadsAsSuccess) {
  const uint8_t answer = GetParam();
  Session m(Options{.midi = Options::Midi::NONE_ATTACHED});
  int16_t reset = 0, message = 0;
  run(m, [&] {
    pc::attach_port_device(std::make_unique<Answering>(answer));
    reset = mpu_command(MPU_CMD_RESET);
    message = midi_message(0x90, 60, 127);
  });
  const int16_t expected = answer == 0 ? MPU_ZERO_REPLY : answer;
  EXPECT_EQ(reset, expected);
  EXPECT_NE(reset, 0);
  EXPECT_EQ(reset & 0xFF, answer);
  EXPECT_EQ(message, expected);
  EXPECT_EQ(writes(m), (Writes{{0x331, 0xFF}, {0x331, 0xD0}})) << "no data after a refused command";
}

INSTANTIATE_TEST_SUITE_P(Driver, WrongAcknowledge, testing::Values(0x00, 0x01, 0x7F, 0xF7, 0xFD, 0xFF));

TEST(Driver, WrongAcknowledgeFromTheMachine) {
  Session m(Options{.mpu_faults = {.wrong_ack = 0xF9}});
  int16_t reset = 0;
  run(m, [&] { reset = mpu_command(MPU_CMD_RESET); });
  EXPECT_EQ(reset, 0xF9);
}

class SlowInterface : public testing::TestWithParam<uint32_t> {};

TEST_P(SlowInterface, EveryByteStillArrivesInOrder) {
  Session m(Options{.mpu_faults = {.busy_polls = GetParam()}});
  std::vector<int16_t> results;
  run(m, [&] {
    results.push_back(mpu_command(MPU_CMD_RESET));
    results.push_back(midi_message(0x90, 53, 127));
    results.push_back(midi_message(0xC0, 4, NO_BYTE));
    results.push_back(midi_message(0x80, 53, 127));
  });
  EXPECT_EQ(results, (std::vector<int16_t>{0, 0, 0, 0}));
  EXPECT_EQ(messages(m), (Texts{"90 35 7f", "c0 04", "80 35 7f"}));
}

INSTANTIATE_TEST_SUITE_P(Driver, SlowInterface, testing::Values(1u, 100u, 4094u, 4095u, 4096u, 20000u));

TEST(Driver, AnInterfaceThatNeverBecomesReadyTimesOut) {
  Session m(Options{.mpu_faults = {.busy_polls = 0xFFFFFFFFu}});
  int16_t first = 1, second = 1;
  run(m, [&] {
    first = mpu_command(MPU_CMD_RESET);  // taken: the device starts out ready
    second = midi_message(0x90, 60, 127);
  });
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, -1);
  EXPECT_EQ(messages(m), Texts{});
}

TEST(Driver, AByteTheInterfaceHoldsIsReadAwayBeforeWriting) {
  Session m;
  int16_t result = 1;
  run(m, [&] {
    pc::port_out(MPU_STAT_PORT, MPU_CMD_THRU_ON);  // its acknowledge is left unread
    result = midi_message(0x90, 60, 127);
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(messages(m).at(0), "90 3c 7f");
}

TEST(Driver, NotesStillSoundingAtTheEndAreSwitchedOff) {
  Session m;
  run(m, [&] {
    mpu_command(MPU_CMD_RESET);
    use_channel(10);
    midi_message(note_on_status, 53, 127);
    midi_message(note_on_status, 77, 127);
    midi_message(note_off_status, 53, 127);
    mpu_command(MPU_CMD_RESET);  // the reset at exit sends nothing by itself
  });
  EXPECT_EQ(messages(m), (Texts{"99 35 7f", "99 4d 7f", "89 35 7f", "89 4d 7f"}));
}

TEST(Driver, ReadAndInputStatus) {
  Session m;
  int16_t before = 0, waiting = 1, byte = 0, after = 1;
  run(m, [&] {
    before = mpu_input_status();
    pc::port_out(MPU_STAT_PORT, MPU_CMD_RESET);
    waiting = mpu_input_status();
    byte = mpu_read();
    after = mpu_read();
  });
  EXPECT_EQ(before, -1);
  EXPECT_EQ(waiting, 0);
  EXPECT_EQ(byte, 0xFE);
  EXPECT_EQ(after, -1);
}

// ---- MIDI IN

// Bytes arriving at the interface's MIDI IN now.
void arrive(const std::vector<uint8_t>& bytes) {
  auto* device = dynamic_cast<pc::Mpu401*>(pc::port_device());
  ASSERT_NE(device, nullptr);
  device->midi_in(bytes.data(), bytes.size());
}

// Every note midi_in_note gives until it has none.
std::vector<int> notes_in() {
  std::vector<int> notes;
  for (int16_t n = midi_in_note(); n >= 0; n = midi_in_note()) notes.push_back(n);
  return notes;
}

struct InCase {
  const char* name;
  std::vector<uint8_t> bytes;
  std::vector<int> notes;
};

class NotesIn : public testing::TestWithParam<InCase> {};

TEST_P(NotesIn, OnlyNoteOnsWithAVelocityAreNotes) {
  Session m;
  std::vector<int> notes;
  run(m, [&] {
    mpu_command(MPU_CMD_RESET);
    arrive(GetParam().bytes);
    notes = notes_in();
  });
  EXPECT_EQ(notes, GetParam().notes);
}

INSTANTIATE_TEST_SUITE_P(
    Driver, NotesIn,
    testing::Values(InCase{"note_on", {0x90, 60, 100}, {60}},
                    InCase{"any_channel", {0x9F, 61, 1}, {61}},
                    InCase{"velocity_0_and_note_off", {0x90, 60, 0, 0x80, 60, 64}, {}},
                    InCase{"running_status", {0x92, 60, 100, 62, 100, 60, 0, 64, 90}, {60, 62, 64}},
                    InCase{"stray_data", {60, 100, 0x45}, {}},
                    InCase{"system_messages",
                           {0xF0, 0x7E, 0x90, 60, 0xF7, 0xF2, 1, 2, 0xF8, 0xFE, 0x90, 0xF8, 67, 0xFE, 80},
                           {67}},
                    InCase{"other_messages", {0xB0, 64, 127, 0xC0, 5, 0xE0, 0, 64, 0xA0, 60, 10}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Driver, AFloodIsReadInBoundedStepsAndFlushLeavesNothing) {
  Session m;
  std::vector<int> flooded, after_flush, later;
  int16_t past_the_offs = 0, then = -1;
  run(m, [&] {
    mpu_command(MPU_CMD_RESET);
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 100; ++i) bytes.insert(bytes.end(), {0x90, uint8_t(i), 100});
    arrive(bytes);
    flooded = notes_in();  // what the interface could hold, oldest first
    // A call reads MIDI_IN_READS bytes at most: a note behind that many
    // bytes of note-offs needs a second call.
    bytes.clear();
    for (int i = 0; i < MIDI_IN_READS / 3; ++i) bytes.insert(bytes.end(), {0x80, 60, 0});
    bytes.insert(bytes.end(), {0x90, 70, 100});
    arrive(bytes);
    past_the_offs = midi_in_note();
    then = midi_in_note();
    arrive({0x90, 71, 100, 72, 100, 0x90});  // the last a status with nothing after it
    midi_in_flush();
    after_flush = notes_in();
    arrive({73, 100, 0x90, 74, 100});  // the keyboard's running status goes on
    later = notes_in();
  });
  std::vector<int> first(32);
  for (int i = 0; i < 32; ++i) first[size_t(i)] = i;
  EXPECT_EQ(flooded, first);
  EXPECT_EQ(past_the_offs, -1);
  EXPECT_EQ(then, 70);
  EXPECT_EQ(after_flush, std::vector<int>{});
  EXPECT_EQ(later, (std::vector<int>{73, 74}));
}

// Commands and messages go out while notes wait to be read: every
// acknowledge is taken for one, and no note is lost or taken for one, also
// when a slow interface makes the driver read bytes out of its way.
class InputWhileSending : public testing::TestWithParam<uint32_t> {};

TEST_P(InputWhileSending, AcknowledgesAndNotesStayApart) {
  Session m(Options{.mpu_faults = {.busy_polls = GetParam()}});
  std::vector<int16_t> results;
  std::vector<int> notes;
  run(m, [&] {
    results.push_back(mpu_command(MPU_CMD_RESET));
    arrive({0x90, 60, 100, 62, 100});
    results.push_back(mpu_command(MPU_CMD_THRU_ON));
    results.push_back(midi_message(0x90, 53, 127));
    arrive({0x90, 64, 100});
    results.push_back(midi_message(0x80, 53, 127));
    notes = notes_in();
  });
  EXPECT_EQ(results, (std::vector<int16_t>{0, 0, 0, 0}));
  EXPECT_EQ(notes, (std::vector<int>{60, 62, 64}));
  // The note that came thru is let go at the end.
  EXPECT_EQ(messages(m), (Texts{"90 35 7f", "90 40 64", "80 35 7f", "80 40 7f"}));
}

INSTANTIATE_TEST_SUITE_P(Driver, InputWhileSending, testing::Values(0u, 3u, 100u));

}  // namespace

namespace {

// Waits for a key the way the program does, by polling.
uint16_t wait_key() {
  uint16_t code = 0;
  while (!pc::keyboard_peek(code)) {
  }
  return pc::keyboard_read();
}

TEST(Thru, WhatAKeyboardPlaysSoundsWithTheProgramsNotesUntilThruIsOff) {
  Session m;
  m.script()
      .midi_in({0x90, 60, 100})
      .midi_in({0x90, 64, 90, 0xF8, 0x80, 60})  // clock inside a message, running status cut off
      .midi_in({0x40})
      .key(0x011B)
      .midi_in({0x90, 67, 80})
      .key(0x011B);
  run(m, [&] {
    mpu_command(MPU_CMD_RESET);
    mpu_command(MPU_CMD_THRU_ON);
    midi_message(0x90, 53, 127);
    wait_key();
    mpu_command(MPU_CMD_THRU_OFF);
    midi_message(0x80, 53, 127);
    wait_key();
  });
  EXPECT_EQ(messages(m), (Texts{"90 35 7f", "90 3c 64", "90 40 5a", "80 3c 40", "80 40 7f", "80 35 7f"}));
}

}  // namespace
