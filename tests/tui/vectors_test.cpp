// The critical-error dialog over a failing file call, Ctrl-Break and Ctrl-C,
// and the timer tick routine.
#include "tui/vectors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "support/shot.h"
#include "platform/pc.h"
#include "tui/dialogs.h"
#include "tui/dos.h"
#include "tui/input.h"
#include "tui/screen.h"

namespace {

using pc::headless::FaultKind;
using pc::headless::FileOp;
using pc::headless::Session;
using pc::headless::Options;

// The high byte is the keyboard scan code and the low byte the ASCII character: c and Shift+C
// share 0x2E and differ in 0x63 against 0x43.
constexpr KeyCode KEY_R = 0x1372, KEY_C = 0x2E63, KEY_SHIFT_C = 0x2E43;

struct CriticalFixture : ::testing::Test {
  Session m;
  Shot during;  // the screen while the dialog is up
  // Counts runs of the capture callback, so a test can tell that the dialog came up once and not
  // again after the answer.
  int dialogs = 0;

  explicit CriticalFixture(Options o = {}) : m(o) {}
  void SetUp() override {
    set_text_mode();
    ASSERT_EQ(mouse_start(1), 1);
    for (int16_t row = 0; row < 25; ++row) {
      const std::string text = "screen under the dialog " + std::to_string(row) + std::string(60, ':');
      // 24 characters of text, one or two digits and 60 colons make 85 or 86, so the cut to 80
      // fills the row exactly. The row number makes a row put back in the wrong place visible.
      screen_write_text(0x1E, row, 0, text.substr(0, 80).c_str());
    }
    critical_error_install();
  }
  // The callback runs when the script reaches it, so it has to be queued ahead of the key that
  // closes the dialog. It holds this and writes to the fixture.
  std::function<void()> capture() {
    return [this] {
      ++dialogs;
      during = shot(m);
    };
  }
  // Row 11 holds the message; the 36 columns from 22 to 57 lie just inside the frame at columns 21
  // and 58.
  std::string window_text() const { return trim(during.text(11, 22, 36)); }
};

TEST_F(CriticalFixture, RetryAfterTheFaultIsClearedCompletesTheWrite) {
  uint16_t handle = 0;
  ASSERT_EQ(dos_create(m.path("DATA.BIN").c_str(), &handle, 0x20), 0);
  m.fault("DATA.BIN", FileOp::WRITE, FaultKind::IO_ERROR);
  const auto before = shot(m).cells;
  // The order matters: the picture is taken first, then the fault is lifted while the dialog still
  // waits, and R comes last. With the fault still in place the repeated write would fail again and
  // bring up a second dialog.
  m.script().call(capture()).call([this] { m.clear_faults(); }).key(KEY_R);
  const char data[] = "twelve bytes";
  EXPECT_EQ(dos_write(handle, data, 12), 0);
  EXPECT_EQ(critical_error_flag, 0);
  EXPECT_EQ(dos_close(handle), 0);
  EXPECT_EQ(m.file_text("DATA.BIN"), "twelve bytes");
  ASSERT_EQ(dialogs, 1);
  const Shot after = shot(m);
  EXPECT_EQ(after.cells, before);  // the screen is put back

  // The dialog lies over the current screen: rows 8-16, columns 21-58.
  for (int row = 0; row < 25; ++row) {
    if (row >= 8 && row <= 16) {
      EXPECT_EQ(during.text(row, 0, 21), after.text(row, 0, 21)) << row;
      // 21 columns from 59 reach column 79, so both margins beside the dialog are compared in
      // full.
      EXPECT_EQ(during.text(row, 59, 21), after.text(row, 59, 21)) << row;
    } else {
      EXPECT_EQ(during.row(row), after.row(row)) << row;
    }
  }
  EXPECT_EQ(during.text(8, 21, 1), "╔");
  EXPECT_EQ(during.text(16, 58, 1), "╝");
  EXPECT_EQ(during.attr(8, 21), 0x0F);
  EXPECT_EQ(during.attr(12, 40), 0x0F);
  EXPECT_FALSE(window_text().empty());
  // RETRY covers columns 27 to 35 and CANCEL columns 42 to 51; the click positions in the other
  // tests depend on this layout.
  EXPECT_EQ(during.text(14, 27, 9), "≡ RETRY ≡");
  EXPECT_EQ(during.text(14, 42, 10), "≡ CANCEL ≡");
  EXPECT_EQ(during.attr(14, 27), 0x70);  // RETRY has the first focus
  EXPECT_EQ(during.attr(14, 42), 0x0F);
}

TEST_F(CriticalFixture, CancelGivesMinusOneAndItsMessage) {
  struct Case {
    const char* name;
    std::function<void(pc::headless::Script&)> answer;
  };
  const Case cases[] = {
      {"Esc", [](pc::headless::Script& s) { s.key(KEY_ESC); }},
      {"the C key with RETRY focused", [](pc::headless::Script& s) { s.key(KEY_C); }},
      {"Shift+C", [](pc::headless::Script& s) { s.key(KEY_SHIFT_C); }},
      {"Right then Enter", [](pc::headless::Script& s) { s.key(KEY_RIGHT).key(KEY_ENTER); }},
      {"a click on CANCEL", [](pc::headless::Script& s) { s.click(14, 45); }},
      {"a click beside, then Esc", [](pc::headless::Script& s) { s.click(14, 38).key(KEY_ESC); }},
  };
  uint16_t handle = 0;
  ASSERT_EQ(dos_create(m.path("OUT.BIN").c_str(), &handle, 0x20), 0);
  // Set once and not cleared, so the write fails anew in each case below.
  m.fault("OUT.BIN", FileOp::WRITE, FaultKind::IO_ERROR);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs = 0;
    // The capture goes into the queue before the answer, otherwise the dialog would be gone when
    // the picture is taken.
    m.script().call(capture());
    c.answer(m.script());
    EXPECT_EQ(dos_write(handle, "abc", 3), -1);
    EXPECT_EQ(dialogs, 1);
    // An empty script shows that the whole answer was used. Column 38 lies between the buttons, so
    // that click must leave the dialog open; had it closed it, Esc would still be queued.
    EXPECT_TRUE(m.script().empty());
    EXPECT_EQ(critical_error_flag, 0);  // consumed by the wrapper
    // The click on CANCEL must not stay pending, or it could answer the dialog of the next case.
    EXPECT_EQ(mouse_state.left_pressed, 0);
  }
  // The -1 that a cancelled call returns is also a message number. Enter closes the message box
  // after its title row is captured.
  m.script().call(capture()).key(KEY_ENTER);
  show_message(-1);
  EXPECT_EQ(trim(during.text(8, 20, 40)), "DOS Critical Error");
}

TEST_F(CriticalFixture, DriveNotReadyThenRetrySucceeds) {
  m.write_file("SETUP.DAT", std::string("hello"));
  m.fault("SETUP.DAT", FileOp::OPEN, FaultKind::VANISHED);
  // Enter is enough for a retry because RETRY has the first focus.
  m.script().call(capture()).call([this] { m.clear_faults(); }).key(KEY_ENTER);
  uint16_t handle = 0;
  EXPECT_EQ(dos_open(m.path("SETUP.DAT").c_str(), &handle, 0), 0);
  EXPECT_EQ(critical_error_flag, 0);
  EXPECT_EQ(window_text(), "Drive not ready!");
  // Six zeroed bytes for five read ones, so the text stays terminated.
  char text[6] = {};
  EXPECT_EQ(dos_read(handle, text, 5), 0);
  EXPECT_EQ(std::string(text), "hello");
  dos_close(handle);
}

TEST_F(CriticalFixture, AClickMadeBeforeTheErrorDoesNotAnswer) {
  uint16_t handle = 0;
  ASSERT_EQ(dos_create(m.path("OUT.BIN").c_str(), &handle, 0x20), 0);
  // No clear_faults is scripted here: with the final 1 the fault does not hit the repeated write,
  // which returns 0.
  m.fault("OUT.BIN", FileOp::WRITE, FaultKind::IO_ERROR, 1);
  // Row 14, column 45 is inside CANCEL (42 to 51). If the dialog took this older click, the write
  // would give -1 instead of 0.
  mouse_state.left_pressed = 1;  // pending, on where CANCEL will be
  mouse_state.press_row = 14;
  mouse_state.press_column = 45;
  m.script().call(capture()).key(KEY_ENTER);  // RETRY
  EXPECT_EQ(dos_write(handle, "abc", 3), 0);
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(mouse_state.left_pressed, 0);
}

TEST_F(CriticalFixture, TextsByErrorCode) {
  struct Case {
    int16_t code;
    uint16_t device_info;
    const char* text;
  };
  // The same code can give two texts: 0x3800 and 0xB800 differ in the top bit alone, which turns
  // code 10 from a write fault into a printer message.
  const Case cases[] = {
      {0, 0x3800, "Write-protected diskette!"}, {1, 0x3800, "Unknown Critical Error"},
      {2, 0x3800, "Drive not ready!"},          {4, 0x3800, "CRC Data error"},
      {6, 0x3800, "Seek error"},                {8, 0x3800, "Sector not found"},
      {9, 0xB800, "Printer out of paper!"},     {10, 0x3800, "Write fault"},
      {10, 0xB800, "Printer not ready!"},       {11, 0x3800, "Read fault"},
      {11, 0xB800, "Printer not ready!"},       {12, 0x3800, "General failure"},
      {200, 0x3800, "Unknown Critical Error"},
  };
  for (const Case& c : cases) {
    m.script().call(capture()).key(KEY_ENTER);
    critical_error_dialog(c.code, c.device_info);
    EXPECT_EQ(window_text(), c.text) << c.code;
    // Centred on the screen.
    const int column = (80 - static_cast<int>(std::string(c.text).size())) / 2;
    // For "Seek error", ten characters long, the first letter belongs in column (80 - 10) / 2 =
    // 35; an odd length rounds down, so 25 characters start in column 27.
    EXPECT_EQ(during.text(11, column, 1), std::string(1, c.text[0])) << c.code;
  }
}

// What the answer becomes by what DOS allows (AH bits 5 ignore, 4 retry, 3 fail).
TEST_F(CriticalFixture, ActionsUnderDos3) {
  struct Case {
    const char* name;
    uint16_t device_info;
    KeyCode key;
    int16_t action;
  };
  // The actions are 0 ignore, 1 retry, 2 abort and 3 fail. For example, 0x2800 puts 0x28 in AH,
  // bits 5 and 3: retry is refused, so R gives 3. A refused retry does not fall back to ignore, as
  // 0x2000 gives 2, while CANCEL prefers ignore to fail.
  const Case cases[] = {
      {"RETRY allowed", 0x1000, KEY_R, 1},
      {"RETRY refused, fail allowed", 0x2800, KEY_R, 3},
      {"RETRY refused, nothing else", 0x2000, KEY_R, 2},
      {"CANCEL with ignore", 0x2000, KEY_C, 0},
      {"CANCEL with fail only", 0x1800, KEY_C, 3},
      {"CANCEL with nothing", 0x1000, KEY_C, 2},
      {"all allowed, Esc", 0x3800, KEY_ESC, 0},
  };
  for (const Case& c : cases) {
    m.script().key(c.key);
    EXPECT_EQ(critical_error_dialog(2, c.device_info), c.action) << c.name;
  }
}

struct CriticalDos2 : CriticalFixture {
  // Static because its result is passed to the base constructor, before the fixture is
  // constructed.
  static Options dos2() {
    Options o;
    o.dos_major = 2;
    return o;
  }
  CriticalDos2() : CriticalFixture(dos2()) {}
};

// The device info has no permission bit set, yet R still gives retry and C ignore; neither turns
// into fail or abort.
TEST_F(CriticalDos2, ActionsStayIgnoreOrRetry) {
  m.script().key(KEY_C);
  EXPECT_EQ(critical_error_dialog(2, 0x0000), 0);
  m.script().key(KEY_R);
  EXPECT_EQ(critical_error_dialog(2, 0x0000), 1);
}

TEST_F(CriticalFixture, HandlerSetsTheFlagAndAnswersInAx) {
  struct Case {
    KeyCode key;
    uint16_t ax;  // device info in, action out
    int16_t action;
    int16_t flag;
  };
  for (const Case c : {Case{KEY_R, 0x3800, 1, 0}, Case{KEY_C, 0x3800, 0, 1}, Case{KEY_C, 0x1800, 3, 1}}) {
    // Starts from the opposite value, so a handler that leaves the flag alone fails in both
    // directions.
    critical_error_flag = 1 - c.flag;
    m.script().key(c.key);
    pc::Regs regs;
    regs.ax = c.ax;
    regs.di = 0x0702;  // only the low byte is the error code
    critical_error_handler(regs);
    // AX is replaced as a whole: 0x3800 goes in and 1 comes out for R. The flag follows the choice
    // of CANCEL, whether that becomes ignore or fail.
    EXPECT_EQ(regs.ax, c.action);
    EXPECT_EQ(critical_error_flag, c.flag);
  }
}

int ticks_seen = 0;
void count_tick() { ++ticks_seen; }

// Abort ends the program under DOS, and a tick vector still pointing into it would be called
// afterwards. The handler therefore has to unhook it itself; tick_remove is not called here.
TEST_F(CriticalFixture, AbortPutsTheTickVectorBack) {
  const pc::InterruptHandler before = pc::dos_get_vector(pc::INT_TIMER_TICK);
  tick_install(count_tick);
  // Without this check the last comparison would also pass if nothing had been installed.
  ASSERT_NE(pc::dos_get_vector(pc::INT_TIMER_TICK), before);
  m.script().key(KEY_C);
  pc::Regs regs;
  regs.ax = 0x1000;  // retry only: CANCEL becomes abort
  regs.di = 2;
  critical_error_handler(regs);
  EXPECT_EQ(regs.ax, 2);
  EXPECT_EQ(critical_error_flag, 1);
  EXPECT_EQ(pc::dos_get_vector(pc::INT_TIMER_TICK), before);
}

// ---- Ctrl-Break and Ctrl-C

TEST(Break, KeysAndSignalDoNothingDuringAWait) {
  Session m;
  set_text_mode();
  const pc::InterruptHandler old_break = pc::dos_get_vector(pc::INT_CTRL_BREAK);
  ASSERT_EQ(break_install(), 0);
  EXPECT_EQ(pc::dos_get_vector(pc::INT_CTRL_BREAK), &break_handler);
  EXPECT_EQ(pc::dos_get_vector(pc::INT_CTRL_C), &break_handler);
  const auto before = shot(m).cells;
  // Two breaks and a signal arrive before Enter. If one of them ended the wait or produced a key,
  // the call below would not return KEY_ENTER.
  m.script().ctrl_break().wait_ms(100).sigint().wait_ms(100).ctrl_break().key(KEY_ENTER);
  EXPECT_EQ(wait_key_or_click(), KEY_ENTER);
  EXPECT_EQ(shot(m).cells, before);
  break_restore();
  EXPECT_EQ(pc::dos_get_vector(pc::INT_CTRL_BREAK), old_break);
}

TEST(Break, RestoredByTheExitList) {
  Session m;
  const pc::InterruptHandler old_break = pc::dos_get_vector(pc::INT_CTRL_BREAK);
  pc::InterruptHandler at_exit = nullptr;
  // break_restore is not called inside the run, so leaving through pc::exit has to put the vector
  // back.
  const int code = m.run([&] {
    EXPECT_EQ(break_install(), 0);
    pc::exit(0);
  });
  at_exit = pc::dos_get_vector(pc::INT_CTRL_BREAK);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(at_exit, old_break);
}

// ---- Timer tick

int depth = 0, deepest = 0, calls = 0, chained = 0;
void chained_handler(pc::Regs&) { ++chained; }
// Calls the tick handler from inside the routine. If the handler let it in again, depth would
// reach 2 and the calls would go on nesting.
void nesting_routine() {
  ++calls;
  ++depth;
  if (depth > deepest) deepest = depth;
  pc::Regs regs;
  tick_handler(regs);  // a tick arriving while the routine still runs
  --depth;
}

TEST(Tick, EighteenCallsAVirtualSecond) {
  Session m;
  ticks_seen = 0;
  tick_install(count_tick);
  // The PC timer ticks about 18.2 times a second, so 100 hundredths give about 18 calls; the
  // bounds leave one either way.
  delay_hundredths(100);
  tick_remove();
  EXPECT_GE(ticks_seen, 17);
  EXPECT_LE(ticks_seen, 19);
  const int seen = ticks_seen;
  // Half a second would add about nine calls if the routine were still hooked.
  delay_hundredths(50);
  EXPECT_EQ(ticks_seen, seen);  // removed
}

TEST(Tick, NeverReenteredAndChained) {
  Session m;
  depth = deepest = calls = chained = 0;
  // Set before tick_install, so that this is the handler found as the previous one and chained to.
  pc::dos_set_vector(pc::INT_TIMER_TICK, chained_handler);
  tick_install(nesting_routine);
  tick_install(count_tick);  // ignored: one routine at a time
  delay_hundredths(100);
  tick_remove();
  EXPECT_EQ(deepest, 1);
  EXPECT_GE(calls, 17);
  EXPECT_LE(calls, 19);
  // Each call of the routine comes from one real tick and raises one nested tick, so 18 calls mean
  // 36 chained ones.
  EXPECT_EQ(chained, 2 * calls);  // every tick chains, the skipped nested one too
  EXPECT_EQ(pc::dos_get_vector(pc::INT_TIMER_TICK), &chained_handler);
}

}  // namespace
