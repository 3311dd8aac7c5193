// The hooked interrupt vectors: critical error, Ctrl-Break / Ctrl-C and the
// timer tick.
#include "tui/vectors.h"

#include <cstring>

#include "platform/cp437.h"
#include "platform/load_state.h"
#include "platform/pc.h"
#include "tui/dialogs.h"
#include "tui/dos.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/windows.h"

namespace {

// ---- Critical error
const MessageEntry CRITICAL_TEXTS[] = {
    {0, "Write-protected diskette!"},
    {2, "Drive not ready!"},
    {4, "CRC Data error"},
    {6, "Seek error"},
    {8, "Sector not found"},
    {9, "Printer out of paper!"},
    {10, "Write fault"},
    {11, "Read fault"},
    {12, "General failure"},
};
constexpr const char* UNKNOWN_CRITICAL = "Unknown Critical Error";
constexpr const char* PRINTER_NOT_READY = "Printer not ready!";

constexpr int16_t WINDOW_ATTR = 0x0F;
constexpr int16_t BUTTON_FOCUS_ATTR = 0x70;
constexpr int16_t RETRY_COLUMN = 6, CANCEL_COLUMN = 21;

// Bits of AH at the interrupt.
constexpr uint16_t CHARACTER_DEVICE = 0x8000;
constexpr uint16_t IGNORE_ALLOWED = 0x2000;
constexpr uint16_t RETRY_ALLOWED = 0x1000;
constexpr uint16_t FAIL_ALLOWED = 0x0800;

// DOS actions.
constexpr int16_t ACTION_IGNORE = 0, ACTION_RETRY = 1, ACTION_ABORT = 2, ACTION_FAIL = 3;

// Nine rows (8 to 16) by 38 columns, the dialog's size in both screen widths; enlarging the dialog
// means enlarging this too.
uint8_t critical_buffer[save_buffer_size(9, 38)];
uint8_t critical_state = 0;
uint8_t dos_major = 0;  // taken at install; 0: not yet known

// ---- Ctrl-Break and the timer tick
pc::InterruptHandler saved_break = nullptr;
pc::InterruptHandler saved_tick = nullptr;
TickRoutine tick_routine = nullptr;
volatile uint8_t tick_busy = 0;

// Codes 10 and 11 are disk faults in the table, so a character device has to be recognised before
// the lookup.
const char* critical_text(int16_t error_code, uint16_t device_info) {
  if ((error_code == 10 || error_code == 11) && (device_info & CHARACTER_DEVICE))
    return PRINTER_NOT_READY;
  for (const MessageEntry& e : CRITICAL_TEXTS)
    if (e.code == error_code) return e.text;
  return UNKNOWN_CRITICAL;
}

}  // namespace

void critical_error_install() {
  video_segment();
  dos_major = pc::dos_major_version();
  pc::dos_set_vector(pc::INT_CRITICAL_ERROR, critical_error_handler);
}

namespace {

void fail_quietly(pc::Regs& regs) {
  critical_error_flag = 1;
  regs.ax = ACTION_FAIL;
}

}  // namespace

// Saves whatever handler is current, so nested objects unwind correctly as long as they are
// destroyed in reverse order, as scopes do.
QuietCriticalErrors::QuietCriticalErrors() : saved_(pc::dos_get_vector(pc::INT_CRITICAL_ERROR)) {
  pc::dos_set_vector(pc::INT_CRITICAL_ERROR, fail_quietly);
}

QuietCriticalErrors::~QuietCriticalErrors() { pc::dos_set_vector(pc::INT_CRITICAL_ERROR, saved_); }

void critical_error_handler(pc::Regs& regs) {
  const int16_t result = critical_error_dialog(static_cast<int16_t>(regs.di & 0xFF), regs.ax);
  // Only a retry clears the flag; an ignored error is recorded just like a failed or aborted one.
  critical_error_flag = result == ACTION_RETRY ? 0 : 1;
  // An abort ends the program: the tick vector goes back now, the Ctrl-Break
  // vector with the exit list.
  if (result == ACTION_ABORT) tick_remove();
  regs.ax = static_cast<uint16_t>(result);
}

int16_t critical_error_dialog(int16_t error_code, uint16_t device_info) {
  cursor_push();
  cursor_underline();
  video_segment();
  const bool wide = video_state()->columns == 80;
  const int16_t top = 8, bottom = 16;
  const int16_t left = wide ? 21 : 1, right = wide ? 58 : 38;

  // Set on every call, so that the first screen_save_area saves and clears. That call advances the
  // state, which makes the same call after the buttons restore the screen.
  critical_state = SAVE_AND_CLEAR;
  screen_save_area(WINDOW_ATTR, top, left, bottom, right, &critical_state, critical_buffer);
  frame_draw(WINDOW_ATTR, 0, top, left, bottom, right);
  const char* text = critical_text(error_code, device_info);
  screen_write_text(WINDOW_ATTR, top + 3, text_centre_column(text), text);

  static constexpr const char* LABELS[2] = {CP437("≡ RETRY ≡"), CP437("≡ CANCEL ≡")};
  const int16_t columns[2] = {static_cast<int16_t>(left + RETRY_COLUMN),
                              static_cast<int16_t>(left + CANCEL_COLUMN)};
  HotSpot buttons[2];
  button_pair_init(buttons, LABELS, columns, static_cast<int16_t>(bottom - 2), WINDOW_ATTR,
                   BUTTON_FOCUS_ATTR);
  // Keys typed before the error appeared must not choose a button.
  keyboard_flush();

  // A click made before the error must not answer it, nor this one act later.
  mouse_state.left_pressed = 0;
  const int16_t focus = button_pair_run(buttons, 0, SCAN_R, SCAN_C);
  mouse_state.left_pressed = 0;

  screen_save_area(WINDOW_ATTR, top, left, bottom, right, &critical_state, critical_buffer);
  int16_t result = focus == 0 ? ACTION_RETRY : ACTION_IGNORE;

  const uint8_t major = dos_major != 0 ? dos_major : pc::dos_major_version();
  // From DOS 3 on, AH says which actions are allowed, and a refused one falls to the next. The
  // order matters: with only RETRY_ALLOWED set, CANCEL goes from ignore to fail and then to abort.
  if (major >= 3) {
    if (result == ACTION_IGNORE && !(device_info & IGNORE_ALLOWED)) result = ACTION_FAIL;
    if (result == ACTION_RETRY && !(device_info & RETRY_ALLOWED)) result = ACTION_FAIL;
    if (result == ACTION_FAIL && !(device_info & FAIL_ALLOWED)) result = ACTION_ABORT;
  }
  cursor_pop();
  return result;
}

int16_t break_install() {
  // Registered before any vector changes, so a full exit list leaves nothing hooked that could not
  // be put back.
  if (pc::exit_register(break_restore) < 0) return -1;
  saved_break = pc::dos_get_vector(pc::INT_CTRL_BREAK);
  pc::dos_set_vector(pc::INT_CTRL_BREAK, break_handler);
  pc::dos_set_vector(pc::INT_CTRL_C, break_handler);
  return 0;
}

void break_restore() {
  // Only the Ctrl-Break vector was saved, so the Ctrl-C vector is not touched here. A null pointer
  // means there is nothing to put back.
  if (saved_break) pc::dos_set_vector(pc::INT_CTRL_BREAK, saved_break);
}

void break_handler(pc::Regs& regs) { (void)regs; }

void tick_install(TickRoutine routine) {
  if (tick_routine || !routine) return;
  // The routine and the old vector are stored before the new vector is set, so the first tick
  // finds both in place.
  tick_routine = routine;
  saved_tick = pc::dos_get_vector(pc::INT_TIMER_TICK);
  pc::dos_set_vector(pc::INT_TIMER_TICK, tick_handler);
}

void tick_remove() {
  if (!tick_routine) return;
  // With no saved handler the vector gets a plain interrupt return, since a tick must always have
  // somewhere to go.
  pc::dos_set_vector(pc::INT_TIMER_TICK, saved_tick ? saved_tick : &pc::iret);
  tick_routine = nullptr;
}

void tick_handler(pc::Regs& regs) {
  // Chain first, with the registers as they came, so other tick users keep working.
  if (saved_tick) {
    // The chained handler works on a copy, so its register changes do not reach the interrupted
    // code.
    pc::Regs copy = regs;
    saved_tick(copy);
  }
  // A tick arriving while the routine still runs has been chained above but does not call the
  // routine again.
  if (tick_busy) return;
  const TickRoutine routine = tick_routine;
  if (!routine) return;
  tick_busy = 1;
  routine();
  tick_busy = 0;
}

// Resets variables only and leaves the vectors themselves alone. The screen buffer needs no reset,
// as the dialog fills it before reading it.
void vectors_state_reset() {
  critical_state = 0;
  dos_major = 0;
  saved_break = nullptr;
  saved_tick = nullptr;
  tick_routine = nullptr;
  tick_busy = 0;
}
const pc::LoadStateReset load_state_reset(vectors_state_reset);
