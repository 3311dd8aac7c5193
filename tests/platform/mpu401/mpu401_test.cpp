// The emulated interface as the driver and MIDI IN see it: status bits,
// acknowledges, message assembly, thru, and the notes left at the end.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <random>
#include <thread>

#include "support/capture.h"
#include "platform/mpu401/mpu401.h"

namespace {

using midi_test::Captured;
using midi_test::CaptureSink;
using Bytes = std::vector<uint8_t>;
using Texts = std::vector<std::string>;

constexpr uint16_t DATA = 0x330, STATUS = 0x331;

struct Device {
  std::shared_ptr<Captured> seen = std::make_shared<Captured>();
  std::unique_ptr<pc::Mpu401> mpu;
  explicit Device(pc::Mpu401Faults faults = {})
      : mpu(pc::make_mpu401(std::make_unique<CaptureSink>(seen), faults)) {}

  // A command written and its answer read, as the driver does it.
  uint8_t command(uint8_t c) {
    mpu->out(STATUS, c);
    return mpu->in(DATA);
  }
  void message(const Bytes& bytes) {
    EXPECT_EQ(command(0xD0), 0xFE);
    for (uint8_t b : bytes) mpu->out(DATA, b);
  }
  void in(const Bytes& bytes) { mpu->midi_in(bytes.data(), bytes.size()); }
  // The MIDI IN bytes waiting at the data port, read as the driver reads
  // them, in hex.
  std::string waiting() {
    std::string text;
    while ((mpu->in(STATUS) & 0x80) == 0) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02x", mpu->in(DATA));
      text += (text.empty() ? "" : " ") + std::string(hex);
    }
    return text;
  }
};

std::string joined(const Texts& texts) {
  std::string text;
  for (const std::string& t : texts) text += (text.empty() ? "" : " ") + t;
  return text;
}

TEST(Mpu401, StatusShowsAWaitingByteAndThatItCannotTakeOneMeanwhile) {
  Device d;
  EXPECT_EQ(d.mpu->in(STATUS), 0x80);  // nothing to read, ready
  d.mpu->out(STATUS, 0xFF);
  EXPECT_EQ(d.mpu->in(STATUS), 0x40);  // the acknowledge waits and blocks
  EXPECT_EQ(d.mpu->in(DATA), 0xFE);
  EXPECT_EQ(d.mpu->in(STATUS), 0x80);
}

TEST(Mpu401, EveryCommandIsAcknowledged) {
  for (uint8_t c : {0xFF, 0x88, 0x89, 0xD0, 0x3F}) {
    Device d;
    EXPECT_EQ(d.command(c), 0xFE) << int(c);
  }
}

TEST(Mpu401, WrongAcknowledgeFault) {
  Device d({.wrong_ack = 0x42});
  EXPECT_EQ(d.command(0xFF), 0x42);
  EXPECT_EQ(d.command(0xD0), 0x42);
}

TEST(Mpu401, BusyFaultHoldsOffForThatManyStatusReadsAndLosesBytesWrittenMeanwhile) {
  Device d({.busy_polls = 3});
  d.mpu->out(STATUS, 0xD0);
  EXPECT_EQ(d.mpu->in(DATA), 0xFE);
  d.mpu->out(DATA, 0x90);  // written without looking: lost
  for (int i = 0; i < 3; ++i) EXPECT_EQ(d.mpu->in(STATUS) & 0x40, 0x40) << i;
  EXPECT_EQ(d.mpu->in(STATUS) & 0x40, 0);
  for (uint8_t b : {0x90, 60, 127}) {
    d.mpu->out(DATA, b);
    while (d.mpu->in(STATUS) & 0x40) {
    }
  }
  EXPECT_EQ(d.seen->bytes(), (Texts{"90 3c 7f"}));
}

// Bytes written to the data port after one want-to-send-data command, and
// the messages the sink gets.
struct AssemblyCase {
  const char* name;
  Bytes written;
  Texts sent;
};

class MessageAssembly : public testing::TestWithParam<AssemblyCase> {};

TEST_P(MessageAssembly, OneMessageWhoseLengthTheStatusGives) {
  Device d;
  d.message(GetParam().written);
  EXPECT_EQ(d.seen->bytes(), GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(
    Mpu401, MessageAssembly,
    testing::Values(AssemblyCase{"note_on", {0x90, 53, 127}, {"90 35 7f"}},
                    AssemblyCase{"note_off_channel_10", {0x89, 77, 127}, {"89 4d 7f"}},
                    AssemblyCase{"program_change", {0xC0, 0}, {"c0 00"}},
                    AssemblyCase{"channel_pressure", {0xD3, 9}, {"d3 09"}},
                    AssemblyCase{"pitch_bend", {0xE0, 0, 64}, {"e0 00 40"}},
                    // Bytes beyond the message are not another message.
                    AssemblyCase{"extra_bytes_dropped", {0xC0, 5, 6, 7}, {"c0 05"}},
                    // A data byte of 0x80 or more would be another status.
                    AssemblyCase{"data_byte_with_bit_7", {0x90, 0xB5, 127}, {}},
                    AssemblyCase{"velocity_with_bit_7", {0x90, 60, 0xFA}, {}},
                    AssemblyCase{"no_status", {60, 127}, {}},
                    AssemblyCase{"system_status", {0xFA}, {}},
                    AssemblyCase{"cut_short", {0x90, 60}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Mpu401, DataBytesWithoutACommandGoNowhere) {
  Device d;
  for (uint8_t b : {0x90, 60, 127}) d.mpu->out(DATA, b);
  d.message({0x90, 61, 127});
  d.message({0x90, 62});   // cut short by the next command
  d.message({0x80, 61, 127});
  EXPECT_EQ(d.seen->bytes(), (Texts{"90 3d 7f", "80 3d 7f"}));
}

// MIDI IN bytes with thru on, and the messages passed on (and queued at
// the data port, each with its status).
struct InputCase {
  const char* name;
  std::vector<Bytes> chunks;
  Texts sent;
};

class MidiIn : public testing::TestWithParam<InputCase> {};

TEST_P(MidiIn, CompleteChannelMessagesPassThru) {
  Device d;
  d.command(0x89);
  for (const Bytes& chunk : GetParam().chunks) d.in(chunk);
  EXPECT_EQ(d.seen->bytes(), GetParam().sent);
  EXPECT_EQ(d.waiting(), joined(GetParam().sent));
}

INSTANTIATE_TEST_SUITE_P(
    Mpu401, MidiIn,
    testing::Values(
        InputCase{"note_on_and_off", {{0x90, 60, 100, 0x80, 60, 64}}, {"90 3c 64", "80 3c 40"}},
        InputCase{"running_status", {{0x90, 60, 100, 62, 100, 60, 0}}, {"90 3c 64", "90 3e 64", "90 3c 00"}},
        InputCase{"split_across_calls", {{0x90}, {60}, {100}}, {"90 3c 64"}},
        InputCase{"data_with_no_status", {{60, 100, 0x80, 60, 0}}, {"80 3c 00"}},
        InputCase{"status_cut_off", {{0x90, 60, 0x91, 61, 100}}, {"91 3d 64"}},
        InputCase{"real_time_inside_a_message", {{0x90, 0xF8, 60, 0xFE, 100, 0xFA}}, {"90 3c 64"}},
        InputCase{"clock_and_sensing_only", {{0xF8, 0xF8, 0xFE, 0xFC}}, {}},
        InputCase{"sysex_dropped", {{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0xC0, 5}}, {"c0 05"}},
        InputCase{"sysex_ends_running_status", {{0x90, 60, 1, 0xF0, 1, 0xF7, 61, 1}}, {"90 3c 01"}},
        InputCase{"system_common_dropped", {{0xF2, 1, 2, 0xF3, 4, 0xB0, 64, 127}}, {"b0 40 7f"}},
        InputCase{"two_byte_messages", {{0xC1, 5, 6, 0xD1, 7}}, {"c1 05", "c1 06", "d1 07"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Mpu401, ThruOffPassesNothingButTheProgramStillReadsWhatCameIn) {
  Device d;
  d.in({0x90, 60, 100});  // thru is off until switched on
  d.command(0x89);
  d.command(0x88);
  d.in({0x90, 61, 100});
  EXPECT_EQ(d.seen->bytes(), Texts{});
  EXPECT_EQ(d.waiting(), "90 3c 64 90 3d 64");
}

TEST(Mpu401, TheAnswerToACommandIsReadBeforeWaitingInputAndInputDoesNotBlockWrites) {
  Device d;
  d.in({0x90, 60, 100});
  EXPECT_EQ(d.mpu->in(STATUS), 0x00);  // a byte waits; the interface can take one
  d.mpu->out(STATUS, 0xD0);
  d.in({0x90, 62, 100});
  EXPECT_EQ(d.mpu->in(STATUS), 0x40);  // the acknowledge blocks, as before
  EXPECT_EQ(d.mpu->in(DATA), 0xFE);
  for (uint8_t b : {0x90, 53, 127}) d.mpu->out(DATA, b);
  EXPECT_EQ(d.seen->bytes(), (Texts{"90 35 7f"}));
  EXPECT_EQ(d.waiting(), "90 3c 64 90 3e 64");
}

TEST(Mpu401, AFullInputQueueDropsTheNewerMessagesWholeAndResetEmptiesIt) {
  Device d;
  Bytes flood;
  for (int i = 0; i < 40; ++i) {
    for (uint8_t b : {uint8_t(0x90), uint8_t(20 + i), uint8_t(100)}) flood.push_back(b);
  }
  d.in(flood);
  std::string first32;
  for (int i = 0; i < 32; ++i) {
    char text[16];
    std::snprintf(text, sizeof text, "%s90 %02x 64", i ? " " : "", 20 + i);
    first32 += text;
  }
  EXPECT_EQ(d.waiting(), first32);
  d.in({0x90, 60, 100, 0x80, 60, 0});
  d.command(0xFF);
  EXPECT_EQ(d.waiting(), "");
}

TEST(Mpu401, NotesThatCameThruAreSwitchedOffWithThru) {
  Device d;
  d.command(0x89);
  d.in({0x90, 60, 100, 64, 100, 67, 100, 64, 0, 0xB0, 64, 127});  // three struck, one let go, pedal down
  d.command(0x88);
  EXPECT_EQ(d.seen->bytes(),
            (Texts{"90 3c 64", "90 40 64", "90 43 64", "90 40 00", "b0 40 7f", "80 3c 7f", "80 43 7f", "b0 40 00"}));
}

TEST(Mpu401, ResetEndsThruAndItsNotes) {
  Device d;
  d.command(0x89);
  d.in({0x95, 70, 90});
  d.command(0xFF);
  d.in({0x95, 71, 90});
  EXPECT_EQ(d.seen->bytes(), (Texts{"95 46 5a", "85 46 7f"}));
}

TEST(Mpu401, AThruNoteOffDoesNotCutANoteTheProgramHolds) {
  Device d;
  d.command(0x89);
  d.message({0x90, 60, 127});
  d.in({0x90, 60, 90, 0x80, 60, 0});
  d.message({0x80, 60, 127});
  EXPECT_EQ(d.seen->bytes(), (Texts{"90 3c 7f", "90 3c 5a", "80 3c 7f"}));
}

TEST(Mpu401, ShutdownSwitchesOffEverySoundingNoteThenClosesTheSink) {
  Device d;
  d.command(0x89);
  d.message({0x90, 53, 127});
  d.message({0x90, 77, 127});
  d.message({0x90, 77, 127});  // struck again: still one note
  d.message({0x99, 36, 127});
  d.message({0x80, 53, 127});
  d.in({0x93, 40, 80});
  d.mpu->shutdown();
  const Texts all = d.seen->bytes();
  ASSERT_TRUE(d.seen->closed);
  EXPECT_EQ(d.seen->messages_before_close, all.size());
  EXPECT_EQ(Texts(all.begin() + 6, all.end()), (Texts{"80 4d 7f", "89 24 7f", "83 28 7f"}));
  d.mpu->shutdown();  // a second time: nothing more
  d.message({0x90, 60, 127});
  EXPECT_EQ(d.seen->bytes().size(), all.size());
}

TEST(Mpu401, DestroyingTheDeviceShutsItDown) {
  auto seen = std::make_shared<Captured>();
  {
    auto mpu = pc::make_mpu401(std::make_unique<CaptureSink>(seen));
    mpu->out(STATUS, 0xD0);
    mpu->in(DATA);
    for (uint8_t b : {0x90, 60, 127}) mpu->out(DATA, b);
  }
  EXPECT_TRUE(seen->closed);
  EXPECT_EQ(seen->bytes(), (Texts{"90 3c 7f", "80 3c 7f"}));
}

// Whatever arrives at MIDI IN, only well-formed channel messages go on.
TEST(Mpu401, ARandomInputStormPassesOnlyWholeChannelMessages) {
  Device d;
  d.command(0x89);
  std::mt19937 random(1234);
  Bytes storm(200000);
  for (uint8_t& b : storm) b = uint8_t(random());
  for (std::size_t at = 0; at < storm.size();) {
    const std::size_t n = std::min<std::size_t>(1 + random() % 7, storm.size() - at);
    d.mpu->midi_in(storm.data() + at, n);
    at += n;
  }
  d.command(0x88);
  ASSERT_GT(d.seen->messages.size(), 1000u);
  for (const pc::MidiMessage& m : d.seen->messages) {
    const uint8_t kind = m.bytes[0] & 0xF0;
    ASSERT_TRUE(kind >= 0x80 && kind <= 0xE0) << Captured::text(m);
    ASSERT_EQ(m.size, kind == 0xC0 || kind == 0xD0 ? 2 : 3) << Captured::text(m);
    for (int i = 1; i < m.size; ++i) ASSERT_LT(m.bytes[i], 0x80) << Captured::text(m);
  }
  // What waits at the data port is whole messages, each with its status.
  const std::string waiting = d.waiting();
  ASSERT_FALSE(waiting.empty());
  for (std::size_t at = 0; at < waiting.size();) {
    const unsigned status = unsigned(std::stoul(waiting.substr(at, 2), nullptr, 16));
    ASSERT_TRUE(status >= 0x80 && status < 0xF0) << waiting.substr(at);
    const std::size_t size = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 2 : 3;
    for (std::size_t i = 1; i < size; ++i) {
      ASSERT_LT(std::stoul(waiting.substr(at + 3 * i, 2), nullptr, 16), 0x80u) << waiting.substr(at);
    }
    at += 3 * size;
  }
}

// MIDI IN arrives on its own thread while the program sends: every message
// stays whole, and the program's messages arrive complete and in order.
TEST(Mpu401, ThruFromAnotherThreadNeverSplitsTheProgramsMessages) {
  Device d;
  d.command(0x89);
  std::atomic<bool> stop{false};
  std::thread keyboard([&] {
    const Bytes burst = {0x91, 40, 100, 40, 0, 0xF8, 0xB1, 1, 20, 0xE1, 0, 64};
    while (!stop) d.in(burst);
  });
  for (int i = 0; i < 2000; ++i) {
    const uint8_t key = uint8_t(53 + i % 25);
    d.message({0x90, key, 127});
    d.message({0x80, key, 127});
  }
  stop = true;
  keyboard.join();
  int own = 0;
  for (const std::string& m : d.seen->bytes()) {
    if (m[1] == '0') {  // channel 1: the program
      const int key = 53 + (own / 2) % 25;
      const std::string want = std::string(own % 2 ? "80 " : "90 ") + Captured::text({0, 1, {uint8_t(key)}}) + " 7f";
      ASSERT_EQ(m, want) << "message " << own;
      ++own;
    } else {
      ASSERT_TRUE(m == "91 28 64" || m == "91 28 00" || m == "b1 01 14" || m == "e1 00 40" ||
                  m == "81 28 7f")
          << m;
    }
  }
  EXPECT_EQ(own, 4000);
}

}  // namespace
