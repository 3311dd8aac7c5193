// The virtual PC as the program sees it: the timer tick, the keyboard
// buffer, the mouse driver, the clock, the exit list, video and ports.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "support/shot.h"
#include "platform/machine.h"
#include "platform/pc.h"

namespace {

using pc::headless::Session;
using pc::headless::Options;

constexpr uint16_t KEY_ESC = 0x011B, KEY_A = 0x1E61;

// Polls as a program's wait loop does until a key comes; returns it.
uint16_t wait_key() {
  uint16_t code = 0;
  while (!pc::keyboard_peek(code)) {
  }
  return pc::keyboard_read();
}

// Waits n hundredths of the time of day, as the program's delays do.
void delay_hundredths(uint32_t n) {
  auto now = [] {
    const pc::DosDateTime t = pc::dos_get_date_time();
    return ((uint32_t(t.hours) * 60 + t.minutes) * 60 + t.seconds) * 100 + t.hundredths;
  };
  const uint32_t start = now();
  for (;;) {
    uint32_t t = now();
    if (t < start) t += 8'640'000;
    if (t >= start + n) return;
  }
}

// ---- Timer tick ----------------------------------------------------------------

int ticks = 0, depth = 0, max_depth = 0;
void counting_tick(pc::Regs&) { ++ticks; }

TEST(Tick, EighteenPerSecondAndTheCounterFollows) {
  Session m;
  ticks = 0;
  uint32_t before = 0, after = 0;
  m.run([&] {
    pc::dos_set_vector(pc::INT_TIMER_TICK, counting_tick);
    before = pc::bios_ticks();
    for (int second = 0; second < 10; ++second) delay_hundredths(100);
    after = pc::bios_ticks();
  });
  // 10 seconds at 18.2065 Hz.
  EXPECT_GE(ticks, 181);
  EXPECT_LE(ticks, 183);
  EXPECT_EQ(after - before, uint32_t(ticks));
}

// A tick routine that waits for a key inside itself (as a slow routine
// would take longer than a tick) is not entered again; the ticks that fell
// due meanwhile come, one call each, after it returns.
void slow_tick(pc::Regs&) {
  ++depth;
  if (depth > max_depth) max_depth = depth;
  if (++ticks == 1) {
    uint16_t code;
    pc::keyboard_peek(code);  // polls inside the routine deliver nothing nested
    pc::bios_ticks();
    pc::keyboard_read();
  }
  --depth;
}

TEST(Tick, NeverNestedAndCaughtUpAfterASlowRoutine) {
  Session m;
  ticks = depth = max_depth = 0;
  m.script().wait_ms(1000).key(KEY_A).wait_ms(500).key(KEY_ESC);
  uint64_t end_us = 0;
  m.run([&] {
    pc::dos_set_vector(pc::INT_TIMER_TICK, slow_tick);
    while (wait_key() != KEY_ESC) {
    }
    end_us = pc::now_us();
  });
  EXPECT_EQ(max_depth, 1);
  const double expected = double(end_us) / 1e6 * 18.2065;
  EXPECT_NEAR(ticks, expected, 1.5);
}

// An exercise clock: shows the seconds its ticks make, so the screen changes
// after 18 or 19 ticks. While the program only waits for a key the machine
// sleeps until the next change is due and gives the ticks that fell due
// meanwhile one by one, in order; the change itself comes on time.
std::vector<uint64_t> delivered_us;
std::vector<bool> drew;
void clock_tick(pc::Regs&) {
  ++depth;
  if (depth > max_depth) max_depth = depth;
  const uint32_t before = uint32_t(double(ticks) / 18.2065);
  ++ticks;
  const uint32_t seconds = uint32_t(double(ticks) / 18.2065);
  pc::video_memory(pc::SEGMENT_COLOUR)[0] = uint8_t('0' + seconds % 10);
  delivered_us.push_back(pc::now_us());
  drew.push_back(seconds != before);
  --depth;
}

TEST(Tick, AClockSeesEveryTickInOrderWhenTheyComeLate) {
  Session m;
  ticks = depth = max_depth = 0;
  delivered_us.clear();
  drew.clear();
  m.script().wait_ms(6000).key(KEY_A).wait_ms(4000).key(KEY_ESC);
  std::vector<std::pair<int, uint32_t>> seen;  // the routine's count and the counter, after each key
  uint64_t start_us = 0;
  m.run([&] {
    pc::video_set_mode(3);
    const uint32_t start = pc::bios_ticks();
    start_us = pc::now_us();
    pc::dos_set_vector(pc::INT_TIMER_TICK, clock_tick);
    for (uint16_t key = 0; key != KEY_ESC;) {
      key = wait_key();
      seen.emplace_back(ticks, pc::bios_ticks() - start);
    }
  });
  EXPECT_EQ(max_depth, 1);
  ASSERT_EQ(seen.size(), 2u);
  for (const auto& [count, counter] : seen) EXPECT_EQ(uint32_t(count), counter);
  int moments = 0;
  for (size_t i = 0; i < delivered_us.size(); ++i) {
    if (i > 0) {
      EXPECT_GE(delivered_us[i], delivered_us[i - 1]);
    }
    moments += i == 0 || delivered_us[i] != delivered_us[i - 1];
    // A change is shown within the tick that makes it.
    const double due_us = double(i + 1) / 18.2065 * 1e6;
    if (drew[i]) {
      EXPECT_LT(double(delivered_us[i] - start_us), due_us + 55'000) << "tick " << i + 1;
    }
  }
  // Ten seconds: about 182 ticks, given at far fewer moments.
  EXPECT_GT(ticks, 170);
  EXPECT_LT(moments, ticks / 2);
}

TEST(Tick, CounterWrapsAtMidnightAndTheDateMovesOn) {
  Options o;
  o.hours = 23;
  o.minutes = 59;
  o.seconds = 59;
  o.hundredths = 0;
  Session m(o);
  uint32_t highest = 0, first = 0, last = 0;
  pc::DosDateTime start{}, end{};
  m.run([&] {
    start = pc::dos_get_date_time();
    first = pc::bios_ticks();
    do {
      delay_hundredths(1);
      const uint32_t t = pc::bios_ticks();
      if (t > highest) highest = t;
      end = pc::dos_get_date_time();
    } while (end.hours != 0 || end.seconds < 1);
    last = pc::bios_ticks();
  });
  EXPECT_GE(first, 0x1800B0u - 20);
  EXPECT_LT(highest, 0x1800B0u);
  EXPECT_GE(last, 18u);  // one second past midnight
  EXPECT_LE(last, 19u);
  EXPECT_EQ(start.day, 22);
  EXPECT_EQ(start.weekday, 2);  // 22 December 2026 is a Tuesday
  EXPECT_EQ(end.day, 23);
  EXPECT_EQ(end.weekday, 3);
  EXPECT_EQ(end.hours, 0);
  EXPECT_EQ(end.seconds, 1);
}

// ---- Clock -------------------------------------------------------------------------

TEST(Clock, StartsAtTheConfiguredTimeWithHundredths) {
  Options o;
  o.year = 2027;
  o.month = 2;
  o.day = 28;
  o.hours = 7;
  o.minutes = 3;
  o.seconds = 9;
  o.hundredths = 42;
  Session m(o);
  pc::DosDateTime t{};
  m.run([&] { t = pc::dos_get_date_time(); });
  EXPECT_EQ(t.year, 2027);
  EXPECT_EQ(t.month, 2);
  EXPECT_EQ(t.day, 28);
  EXPECT_EQ(t.weekday, 0);  // a Sunday
  EXPECT_EQ(t.hours, 7);
  EXPECT_EQ(t.minutes, 3);
  EXPECT_EQ(t.seconds, 9);
  EXPECT_EQ(t.hundredths, 42);
  EXPECT_EQ(pc::dos_major_version(), 6);
  EXPECT_EQ(std::string(pc::dos_program_path()), m.dir() + "/UDA.EXE");
}

// ---- Idle ----------------------------------------------------------------------------

TEST(Idle, APollingLoopLetsVirtualTimePassInsteadOfSpinning) {
  Session m;
  m.script().wait_ms(2000).key(KEY_ESC);
  long polls = 0;
  m.run([&] {
    pc::video_set_mode(3);
    uint16_t code = 0;
    while (!pc::keyboard_peek(code)) ++polls;
  });
  EXPECT_GE(m.now_us(), 2'000'000u);
  // A few polls per tick, not millions.
  EXPECT_LT(polls, 2 * 19 * 3);
}

TEST(Idle, AOneOffCheckAfterActivityReturnsAtOnce) {
  Session m;
  m.script().key(KEY_A);
  uint64_t before = 0, after = 0;
  m.run([&] {
    pc::video_set_mode(3);
    before = pc::now_us();
    uint16_t code = 0;
    EXPECT_FALSE(pc::keyboard_peek(code));  // a flush: nothing waiting, no sleep
    after = pc::now_us();
    EXPECT_EQ(wait_key(), KEY_A);
  });
  EXPECT_EQ(before, after);
}

TEST(Idle, ALoopThatRedrawsOnEveryPollStillGetsItsInput) {
  Session m;
  m.script().press(1, 1).release(1, 1);
  m.run([&] {
    pc::video_set_mode(3);
    pc::mouse_reset();
    uint16_t buttons = 0, x, y;
    while (buttons == 0) pc::mouse_get_status(buttons, x, y);
    // Held: redraw a blinking mark until the button comes up.
    uint8_t* cell = pc::video_memory(pc::SEGMENT_COLOUR);
    while (buttons != 0) {
      cell[0] = cell[0] == '*' ? ' ' : '*';
      pc::mouse_get_status(buttons, x, y);
    }
  });
  EXPECT_TRUE(m.script().empty());
}

// ---- Keyboard ---------------------------------------------------------------------------

int breaks = 0;
void count_break(pc::Regs&) { ++breaks; }

TEST(Keyboard, PeekKeepsTheKeyAndAPasteIsNotLost) {
  Session m;
  std::vector<uint16_t> paste;
  for (int i = 0; i < 40; ++i) paste.push_back(uint16_t(0x1E00 | ('a' + i % 26)));
  m.script().type_ahead(paste);
  std::vector<uint16_t> got;
  m.run([&] {
    uint16_t first = 0, again = 0;
    while (!pc::keyboard_peek(first)) {
    }
    ASSERT_TRUE(pc::keyboard_peek(again));
    EXPECT_EQ(first, again);
    for (size_t i = 0; i < paste.size(); ++i) got.push_back(pc::keyboard_read());
  });
  EXPECT_EQ(got, paste);
}

TEST(Keyboard, CtrlBreakCallsItsVectorAndLeavesAZeroCode) {
  Session m;
  breaks = 0;
  m.script().ctrl_break().key(KEY_A);
  std::vector<uint16_t> got;
  m.run([&] {
    pc::dos_set_vector(pc::INT_CTRL_BREAK, count_break);
    got.push_back(wait_key());
    got.push_back(wait_key());
  });
  EXPECT_EQ(breaks, 1);
  EXPECT_EQ(got, (std::vector<uint16_t>{0, KEY_A}));
}

TEST(Keyboard, SigintGoesToItsVectorOrEndsAnUnhookedProgram) {
  {
    Session m;
    breaks = 0;
    m.script().sigint().key(KEY_A);
    const int code = m.run([] {
      pc::dos_set_vector(pc::INT_CTRL_C, count_break);
      wait_key();
      pc::exit(0);
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(breaks, 1);
  }
  {
    Session m;
    m.script().sigint().key(KEY_A);
    EXPECT_EQ(m.run([] { wait_key(); }), 128 + SIGINT);
  }
}

// ---- Mouse ------------------------------------------------------------------------------

struct MouseEvent {
  uint16_t mask, buttons, x, y;
  int poll;  // which poll delivered it
  bool operator==(const MouseEvent&) const = default;
};
std::vector<MouseEvent> mouse_events;
int poll_number = 0;
void record_mouse(uint16_t mask, uint16_t buttons, uint16_t x, uint16_t y) {
  mouse_events.push_back({mask, buttons, x, y, poll_number});
}

TEST(Mouse, OneButtonChangePerPollAndPositionsInPixels) {
  Session m;
  mouse_events.clear();
  poll_number = 0;
  m.script().click(5, 10).press(3, 4).move(3, 6).release(3, 6).key(KEY_ESC);
  m.run([&] {
    ASSERT_EQ(pc::mouse_reset(), 0xFFFF);
    pc::mouse_set_handler(0x1F, record_mouse);
    uint16_t code = 0;
    for (;;) {
      ++poll_number;
      if (pc::keyboard_peek(code)) break;
    }
  });
  ASSERT_EQ(mouse_events.size(), 5u);
  const uint16_t down = pc::MOUSE_LEFT_DOWN, up = pc::MOUSE_LEFT_UP, moved = pc::MOUSE_MOVED;
  const MouseEvent* e = mouse_events.data();
  EXPECT_EQ(e[0].mask, down);
  EXPECT_EQ(e[0].buttons, 1);
  EXPECT_EQ(e[0].x, 80);
  EXPECT_EQ(e[0].y, 40);
  EXPECT_EQ(e[1].mask, up);
  EXPECT_EQ(e[1].buttons, 0);
  EXPECT_GT(e[1].poll, e[0].poll);  // the press is seen before its release
  EXPECT_EQ(e[2].mask, down);
  EXPECT_EQ(e[3].mask, moved);  // a drag: motion with the button held
  EXPECT_EQ(e[3].buttons, 1);
  EXPECT_EQ(e[3].x, 48);
  EXPECT_EQ(e[3].y, 24);
  EXPECT_EQ(e[4].mask, up);
  for (size_t i = 1; i < mouse_events.size(); ++i) {
    if (e[i].mask != moved) {
      EXPECT_GT(e[i].poll, e[i - 1].poll) << i;
    }
  }
}

TEST(Mouse, AbsentDriverLeavesAnIretAtItsVector) {
  struct Case {
    bool mouse;
    bool vector_is_iret;
    uint16_t reset;
  };
  for (const Case c : {Case{true, false, 0xFFFF}, Case{false, true, 0}}) {
    Options o;
    o.mouse = c.mouse;
    Session m(o);
    EXPECT_EQ(pc::dos_get_vector(pc::INT_MOUSE) == pc::iret, c.vector_is_iret) << c.mouse;
    EXPECT_EQ(pc::mouse_reset(), c.reset) << c.mouse;
  }
}

// A backend that hands over a fast click (press and release) and a burst
// of keys in one poll, as a terminal does when they arrive together.
class BurstBackend : public pc::Backend {
 public:
  uint64_t now_us() override { return now; }
  void take_screen(bool) override {}
  void release_screen() override {}
  void present(const pc::ScreenImage&) override {}
  void poll_input(std::vector<pc::InputEvent>& out) override {
    if (sent) return;
    sent = true;
    pc::InputEvent e;
    e.kind = pc::InputEvent::MOUSE;
    e.row = 2;
    e.column = 3;
    e.mask = pc::MOUSE_LEFT_DOWN;
    e.buttons = 1;
    out.push_back(e);
    e.mask = pc::MOUSE_LEFT_UP;
    e.buttons = 0;
    out.push_back(e);
  }
  void wait(uint64_t deadline_us, pc::WaitReason) override {
    if (deadline_us > now) now = deadline_us;
  }
  void write_stdout(const std::string&) override {}
  [[noreturn]] void end(int code) override { throw code; }
  uint64_t now = 0;
  bool sent = false;
};

uint16_t left_pressed = 0;
void press_flag(uint16_t mask, uint16_t, uint16_t, uint16_t) {
  if (mask & pc::MOUSE_LEFT_DOWN) left_pressed = 1;
  if (mask & pc::MOUSE_LEFT_UP) left_pressed = 0;
}

TEST(Mouse, AFastClickStaysPressedUntilTheProgramHasLooked) {
  pc::install_backend(std::make_unique<BurstBackend>(), pc::MachineConfig{.mouse = true});
  pc::mouse_reset();
  pc::mouse_set_handler(0x1F, press_flag);
  uint16_t code;
  pc::keyboard_peek(code);
  EXPECT_EQ(left_pressed, 1);
  // The program reacts to the press (a service call between polls); the
  // release waits until it polls with nothing new.
  pc::video_set_mode(3);
  pc::keyboard_peek(code);
  EXPECT_EQ(left_pressed, 1);
  pc::keyboard_peek(code);
  EXPECT_EQ(left_pressed, 0);
  uint16_t buttons, x, y;
  pc::mouse_get_status(buttons, x, y);
  EXPECT_EQ(left_pressed, 0);
  EXPECT_EQ(buttons, 0);
  EXPECT_EQ(x, 24);
  EXPECT_EQ(y, 16);
  pc::install_backend(nullptr);
}

// ---- Exit ----------------------------------------------------------------------------------

std::string exit_order;
void exit_a() { exit_order += "a"; }
void exit_b() { exit_order += "b"; }
void exit_c() {
  exit_order += "c";
  pc::stdout_write("from the exit list\n");
}

TEST(Exit, ListRunsLastFirstThenTheScreenAndHeldOutputAreGivenBack) {
  Session m;
  exit_order.clear();
  bool taken_during = false;
  const int code = m.run([&] {
    pc::stdout_write("before the screen\n");
    pc::video_set_mode(3);
    taken_during = m.screen_taken();
    pc::stdout_write("held\n");
    EXPECT_EQ(m.stdout_text(), "before the screen\n");
    EXPECT_EQ(pc::exit_register(exit_a), 0);
    EXPECT_EQ(pc::exit_register(exit_b), 0);
    EXPECT_EQ(pc::exit_register(exit_c), 0);
    pc::exit(7);
  });
  EXPECT_EQ(code, 7);
  EXPECT_TRUE(taken_during);
  EXPECT_FALSE(m.screen_taken());
  EXPECT_EQ(exit_order, "cba");
  EXPECT_EQ(m.stdout_text(), "before the screen\nheld\nfrom the exit list\n");
}

TEST(Exit, TheListHoldsThirtyTwo) {
  Session m;
  exit_order.clear();
  for (int i = 0; i < 32; ++i) EXPECT_EQ(pc::exit_register(exit_a), 0);
  EXPECT_EQ(pc::exit_register(exit_b), -1);
  EXPECT_EQ(m.run([] { pc::exit(1); }), 1);
  EXPECT_EQ(exit_order, std::string(32, 'a'));
}

// SIGTERM makes the program leave by its own way out: the wait gets ESC,
// the program's exit runs the exit list, and the code is 128 + 15.
TEST(Exit, SigtermLeavesThroughTheProgramsExitWith143) {
  Session m;
  exit_order.clear();
  m.script().sigterm();
  uint16_t key = 0;
  const int code = m.run([&] {
    pc::exit_register(exit_a);
    pc::video_set_mode(3);
    key = wait_key();
    pc::exit(0);
  });
  EXPECT_EQ(key, 0x011B);
  EXPECT_EQ(code, 128 + SIGTERM);
  EXPECT_EQ(exit_order, "a");
  EXPECT_FALSE(m.screen_taken());
}

// The end at once (a second signal, or leaving took too long) skips the
// exit list and the program's own way out, and gives the screen back.
TEST(Exit, AnEndAtOnceSkipsTheExitList) {
  Session m;
  exit_order.clear();
  const int code = m.run([] {
    pc::exit_register(exit_a);
    pc::video_set_mode(3);
    pc::request_leave(SIGHUP);
    pc::request_terminate(SIGHUP);
    wait_key();
    pc::exit(0);
  });
  EXPECT_EQ(code, 128 + SIGHUP);
  EXPECT_EQ(exit_order, "");
  EXPECT_FALSE(m.screen_taken());
}

// ---- Video -----------------------------------------------------------------------------------

TEST(Video, ModeByDisplayKindClearsAndAnswersTheQueries) {
  for (const bool mono : {false, true}) {
    Options o;
    o.mono = mono;
    Session m(o);
    uint8_t columns = 0, page = 9;
    EXPECT_EQ(pc::video_get_mode(columns, page), mono ? 7 : 3);
    EXPECT_EQ(columns, 80);
    EXPECT_EQ(page, 0);
    uint8_t* mem = pc::video_memory(mono ? pc::SEGMENT_MONO : pc::SEGMENT_COLOUR);
    mem[0] = 'X';
    mem[1] = 0x4E;
    pc::video_set_cursor_position(0, 4, 9);
    EXPECT_EQ(shot(m).ch(0, 0), 0) << "nothing is shown before the screen is taken";
    EXPECT_FALSE(m.screen_taken());
    pc::video_set_mode(mono ? 7 : 3);
    EXPECT_TRUE(m.screen_taken());
    const Shot shown = shot(m);
    EXPECT_EQ(shown.ch(0, 0), ' ');
    EXPECT_EQ(shown.attr(0, 0), 0x07);
    EXPECT_EQ(shown.cursor_row, 0);
    EXPECT_EQ(shown.cursor_shape, mono ? 0x0B0C : 0x0607);
    EXPECT_EQ(pc::video_display_combination(), 0x1A);
    EXPECT_EQ(pc::video_rows_byte(), 24);
  }
}

// ---- Ports -------------------------------------------------------------------------------------

TEST(Ports, TheInterfaceAnswersOnlyWhenAttached) {
  {
    Session m;
    pc::port_out(0x331, 0xFF);  // reset
    EXPECT_EQ(pc::port_in(0x330), 0xFE);
    for (uint8_t b : {0xD0, 0x90, 0x3C, 0x7F}) {
      if (b == 0xD0) {
        pc::port_out(0x331, b);
        pc::port_in(0x330);
      } else {
        pc::port_out(0x330, b);
      }
    }
    ASSERT_EQ(m.midi().size(), 1u);
    EXPECT_EQ(m.midi()[0].bytes[1], 0x3C);
    EXPECT_EQ(pc::port_in(0x332), 0xFF);
  }
  {
    Options o;
    o.midi = Options::Midi::NONE_ATTACHED;
    Session m(o);
    pc::port_out(0x331, 0xFF);
    EXPECT_EQ(pc::port_in(0x331), 0xFF);
    EXPECT_EQ(pc::port_in(0x330), 0xFF);
    ASSERT_EQ(m.port_writes().size(), 1u);
    EXPECT_EQ(m.port_writes()[0].port, 0x331);
    EXPECT_EQ(m.port_writes()[0].value, 0xFF);
  }
}

}  // namespace
