// The scripted machine as the other modules' tests use it: input handed over
// while the program waits, virtual time, the screen, exits and MIDI.
#include "platform/headless/headless.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/cp437.h"
#include "platform/machine.h"
#include "platform/pc.h"

namespace {

using pc::headless::Machine;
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
  Machine m;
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
  EXPECT_EQ(m.text(0, 0, 6), "╡MAIN╞");
  EXPECT_EQ(m.attr_at(0, 0), 0x17);
  EXPECT_FALSE(m.screen_taken());
}

TEST(Headless, ScriptExhaustedNamesTheScreen) {
  Machine m;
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

}  // namespace
