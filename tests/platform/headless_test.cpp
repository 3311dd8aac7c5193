// The scripted machine as the other modules' tests use it: input handed over
// while the program waits, virtual time, the screen, exits and MIDI.
#include "platform/headless/headless.h"
#include "support/shot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/cp437.h"
#include "platform/machine.h"
#include "platform/pc.h"

namespace {

using pc::headless::Session;
using pc::headless::Options;

constexpr uint16_t KEY_ESC = 0x011B, KEY_F2 = 0x3C00, KEY_ENTER = 0x1C0D;

void put_text(int row, int column, const char* text, uint8_t attr = 0x07) {
  uint8_t* mem = pc::video_memory(pc::SEGMENT_COLOUR);
  for (int i = 0; text[i] != '\0'; ++i) {
    mem[(row * 80 + column + i) * 2] = static_cast<uint8_t>(text[i]);
    mem[(row * 80 + column + i) * 2 + 1] = attr;
  }
}

// Polls the keyboard the way the program's loops do, until a key comes.
uint16_t poll_key() {
  uint16_t code = 0;
  while (!pc::keyboard_peek(code)) {
  }
  return pc::keyboard_read();
}

TEST(Headless, ScriptedKeysReachAPollingProgramAndTimePasses) {
  Session m;
  m.script().key(KEY_F2).wait_ms(500).text("Ab").key(KEY_ESC);
  std::vector<uint16_t> got;
  std::vector<uint64_t> at;
  const int code = m.run([&] {
    pc::video_set_mode(3);
    put_text(0, 0, CP437("╡MAIN╞"), 0x17);
    for (;;) {
      const uint16_t key = poll_key();
      got.push_back(key);
      at.push_back(pc::now_us());
      if (key == KEY_ESC) pc::exit(3);
    }
  });
  EXPECT_EQ(code, 3);
  EXPECT_EQ(got, (std::vector<uint16_t>{KEY_F2, 0x1E41, 0x3062, KEY_ESC}));
  ASSERT_EQ(at.size(), 4u);
  EXPECT_GE(at[1] - at[0], 500'000u);
  EXPECT_LT(at[1] - at[0], 600'000u);
  EXPECT_EQ(shot(m).text(0, 0, 6), "╡MAIN╞");
  EXPECT_EQ(shot(m).attr(0, 0), 0x17);
  EXPECT_FALSE(m.screen_taken());
}

TEST(Headless, ScriptExhaustedNamesTheScreen) {
  Session m;
  m.script().key(KEY_ENTER);
  uint64_t start = 0;
  try {
    m.run([&] {
      pc::video_set_mode(3);
      put_text(12, 30, "WAITING FOR YOU");
      poll_key();
      start = pc::now_us();
      for (;;) {
        uint16_t code;
        pc::keyboard_peek(code);
      }
    });
    FAIL() << "the run should have failed";
  } catch (const pc::headless::ScriptExhausted& e) {
    EXPECT_NE(std::strstr(e.what(), "WAITING FOR YOU"), nullptr) << e.what();
  }
  EXPECT_GE(m.now_us() - start, 5'000'000u);
  EXPECT_LT(m.now_us() - start, 5'200'000u);
}

TEST(Headless, MidiInStepsReachTheInterfaceAndMessagesAreCaptured) {
  Session m;
  m.script().midi_in({0x90, 60, 100}).key(KEY_ESC);
  m.run([] {
    auto command = [](uint8_t c) {
      pc::port_out(0x331, c);
      EXPECT_EQ(pc::port_in(0x330), 0xFE);
    };
    command(0xFF);  // reset
    command(0x89);  // MIDI thru on
    command(0xD0);  // one message follows
    for (uint8_t b : {0xC0, 5}) pc::port_out(0x330, b);
    poll_key();
  });
  // The program change, the note through MIDI thru, and at the end the
  // note released when the interface shut down.
  ASSERT_EQ(m.midi().size(), 3u);
  EXPECT_EQ(m.midi()[2].bytes[1], 60);
  EXPECT_TRUE(m.midi()[2].bytes[0] == 0x80 || (m.midi()[2].bytes[0] == 0x90 && m.midi()[2].bytes[2] == 0));
  EXPECT_EQ(m.midi()[0].bytes[0], 0xC0);
  EXPECT_EQ(m.midi()[0].bytes[1], 5);
  EXPECT_EQ(m.midi()[1].bytes[0], 0x90);
  EXPECT_EQ(m.midi()[1].bytes[1], 60);
  EXPECT_GT(m.midi()[1].time_us, m.midi()[0].time_us);
  ASSERT_GE(m.port_writes().size(), 5u);
  EXPECT_EQ(m.port_writes()[0].port, 0x331);
  EXPECT_EQ(m.port_writes()[0].value, 0xFF);
}

TEST(Headless, CallStepsRunWhileTheProgramWaitsAndFilesLiveInTheirOwnDirectory) {
  std::string dir;
  {
    Session m;
    dir = m.dir();
    m.write_file("uda.ini", std::string("abc"));
    std::string seen;
    m.script().call([&] { seen = shot(m).row(3).substr(0, 5); }).key(KEY_ESC);
    m.run([] {
      pc::video_set_mode(3);
      put_text(3, 0, "HELLO");
      poll_key();
    });
    EXPECT_EQ(seen, "HELLO");
    EXPECT_TRUE(m.file_exists("UDA.INI"));
    EXPECT_EQ(m.file_text("UDA.INI"), "abc");
  }
  EXPECT_FALSE(std::filesystem::exists(dir));
}

// After SIGTERM the machine answers what a loop waits for as a user leaving
// would: a wait for a key gets ESC (again at every wait), a drag ends with the button let go, and the program's own exit ends with 143.
TEST(Headless, LeavingAnswersEveryWaitWithEscAndLetsGoOfTheButtons) {
  Session m;
  m.script().press(3, 4).move(5, 6).sigterm();
  std::vector<uint16_t> keys;
  uint16_t x = 0, y = 0;
  bool left = false;
  const int code = m.run([&] {
    pc::video_set_mode(3);
    pc::mouse_reset();
    uint16_t buttons = 0;
    do pc::mouse_get_status(buttons, x, y); while ((buttons & 1) == 0);
    do pc::mouse_get_status(buttons, x, y); while ((buttons & 1) != 0);  // the drag
    uint16_t code = 0;
    EXPECT_TRUE(pc::keyboard_peek(code));
    for (int i = 0; i < 3; ++i) keys.push_back(poll_key());
    left = true;
    pc::exit(0);
  });
  EXPECT_EQ(code, 128 + 15);
  EXPECT_TRUE(left);
  EXPECT_EQ(keys, (std::vector<uint16_t>{KEY_ESC, KEY_ESC, KEY_ESC}));
  EXPECT_EQ(x, 6 * 8);
  EXPECT_EQ(y, 5 * 8);
}

}  // namespace
