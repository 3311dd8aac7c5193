// The timer tick and the BIOS tick counter, and the DOS date and time.
#include "platform/internal/calendar.h"
#include "platform/internal/machine.h"
#include "platform/pc.h"

namespace pc {
namespace detail {
namespace {

constexpr uint32_t TICKS_PER_DAY = 0x1800B0;
// Tick rate 1193182 / 65536 Hz: ticks = us * TICK_NUM / TICK_DEN.
constexpr uint64_t TICK_NUM = 1193182;
constexpr uint64_t TICK_DEN = 65536ull * 1000000ull;
constexpr uint64_t US_PER_DAY = 86400ull * 1000000ull;
// Missed ticks are caught up one call each, but no more than this many
// (after a suspend the program should not see hours of ticks at once).
constexpr uint64_t MAX_CATCH_UP_TICKS = 91;

uint64_t ticks_at(uint64_t us) {
  return us / TICK_DEN * TICK_NUM + us % TICK_DEN * TICK_NUM / TICK_DEN;
}
// The first microsecond at which tick k has happened.
uint64_t tick_start_us(uint64_t k) {
  const uint64_t a = k / TICK_NUM, b = k % TICK_NUM;
  return a * TICK_DEN + (b * TICK_DEN + TICK_NUM - 1) / TICK_NUM;
}

}  // namespace

void civil_from_days(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
}

void start_clock(Machine& m, int64_t start_local_us) {
  m.start_local_us = start_local_us;
  const int64_t day = int64_t(US_PER_DAY);
  m.since_midnight_at_start = uint64_t(((m.start_local_us % day) + day) % day);
  m.ticks_delivered = abs_ticks(m, m.be->now_us());
}

uint64_t abs_ticks(const Machine& m, uint64_t now) { return ticks_at(m.since_midnight_at_start + now); }

uint64_t next_tick_us(const Machine& m, uint64_t now) {
  const uint64_t k = abs_ticks(m, now) + 1;
  return tick_start_us(k) - m.since_midnight_at_start;
}

void deliver_ticks(Machine& m) {
  const uint64_t due = abs_ticks(m, m.be->now_us());
  if (due > m.ticks_delivered + MAX_CATCH_UP_TICKS) m.ticks_delivered = due - MAX_CATCH_UP_TICKS;
  // Only the ticks due now: ticks that fall due while the routine runs are
  // delivered at the next poll, so a slow routine cannot starve the program.
  if (m.ticks_delivered >= due) return;
  while (m.ticks_delivered < due) {
    ++m.ticks_delivered;
    call_interrupt(m, INT_TIMER_TICK, false);
  }
  present(m, false, false);  // what the tick routine drew is not the program's doing
}

}  // namespace detail

using detail::M;
using detail::Machine;

uint32_t bios_ticks() {
  Machine& m = M();
  detail::poll_begin(m);
  const uint64_t local = m.since_midnight_at_start + m.be->now_us();
  detail::poll_end(m);
  return uint32_t(detail::ticks_at(local % detail::US_PER_DAY) % detail::TICKS_PER_DAY);
}

DosDateTime dos_get_date_time() {
  Machine& m = M();
  detail::poll_begin(m);
  // Sleep until the next hundredth only when the answer would be the one
  // the program has already had twice: a first read (the start of a delay
  // right after another one) gets the time as it is, or the delay would
  // start, and end, a hundredth late.
  const int64_t hundredth = (m.start_local_us + int64_t(m.be->now_us())) / 10000;
  if (hundredth == m.seen_hundredth[0] && hundredth == m.seen_hundredth[1] && detail::idle(m)) {
    const uint64_t now = m.be->now_us();
    const uint64_t local = uint64_t(m.start_local_us) + now;
    const uint64_t next_hundredth = (local / 10000 + 1) * 10000 - uint64_t(m.start_local_us);
    const uint64_t tick = detail::next_tick_us(m, now);
    detail::idle_wait(m, next_hundredth < tick ? next_hundredth : tick, WaitReason::TIME);
  }
  const int64_t local = m.start_local_us + int64_t(m.be->now_us());
  m.seen_hundredth[1] = m.seen_hundredth[0];
  m.seen_hundredth[0] = local / 10000;
  detail::poll_end(m);
  const int64_t day = int64_t(detail::US_PER_DAY);
  const int64_t days = (local >= 0 ? local : local - day + 1) / day;
  const int64_t in_day = local - days * day;
  int64_t year;
  unsigned month, dom;
  detail::civil_from_days(days, year, month, dom);
  DosDateTime t;
  t.weekday = uint8_t(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  t.day = uint8_t(dom);
  t.month = uint8_t(month);
  t.year = uint16_t(year);
  const int64_t seconds = in_day / 1000000;
  t.hours = uint8_t(seconds / 3600);
  t.minutes = uint8_t(seconds / 60 % 60);
  t.seconds = uint8_t(seconds % 60);
  t.hundredths = uint8_t(in_day % 1000000 / 10000);
  return t;
}

}  // namespace pc
