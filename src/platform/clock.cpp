// The timer tick and the BIOS tick counter, and the DOS date and time.
#include <algorithm>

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
// How long an idle machine with nothing due sleeps at most.
constexpr uint64_t LONG_SLEEP_US = 60'000'000;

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

uint64_t wake_at_us(const Machine& m, uint64_t now) {
  if (m.clock_read) return next_tick_us(m, now);
  if (m.vectors[INT_TIMER_TICK] == iret) return now + LONG_SLEEP_US;
  // The next change is due one shortest gap after the last; when it is
  // late (a gap of 19 ticks after one of 18) every tick is tried, for one
  // more gap. With no rhythm yet, or when the program acted since (it may
  // have paused or restarted the routine), every tick is tried for a gap.
  // A routine that shows nothing gets its ticks at the latest before the
  // oldest would be dropped.
  const uint64_t next = abs_ticks(m, now) + 1;
  uint64_t gap = 0;
  for (uint64_t g : m.tick_draw_gaps) {
    if (g != 0 && (gap == 0 || g < gap)) gap = g;
  }
  const uint64_t acted = abs_ticks(m, m.program_active_at);
  uint64_t tick = m.ticks_delivered + MAX_CATCH_UP_TICKS;
  if (gap == 0 || acted >= m.tick_drawn_at) {
    const uint64_t from = std::max(m.tick_drawn_at, acted);
    if (next <= from + (gap != 0 ? gap + 1 : MAX_CATCH_UP_TICKS)) tick = next;
  } else if (next <= m.tick_drawn_at + 2 * gap) {
    tick = std::max(next, m.tick_drawn_at + gap);
  }
  if (tick < next) tick = next;
  return tick_start_us(tick) - m.since_midnight_at_start;
}

void deliver_ticks(Machine& m) {
  const uint64_t due = abs_ticks(m, m.be->now_us());
  if (due > m.ticks_delivered + MAX_CATCH_UP_TICKS) m.ticks_delivered = due - MAX_CATCH_UP_TICKS;
  // Only the ticks due now, one by one: ticks that fall due while the
  // routine runs are delivered at the next poll, so a slow routine cannot
  // starve the program. After each the screen is shown, so the routine's
  // changes are seen at the tick that made them.
  while (m.ticks_delivered < due) {
    ++m.ticks_delivered;
    call_interrupt(m, INT_TIMER_TICK, false);
    const uint64_t before = m.activity;
    present(m, false, false);  // what the tick routine drew is not the program's doing
    if (m.activity == before) continue;
    if (m.tick_drawn_at != 0) {
      std::copy(m.tick_draw_gaps + 1, m.tick_draw_gaps + 4, m.tick_draw_gaps);
      m.tick_draw_gaps[3] = m.ticks_delivered - m.tick_drawn_at;
    }
    m.tick_drawn_at = m.ticks_delivered;
  }
}

}  // namespace detail

using detail::M;
using detail::Machine;

uint32_t bios_ticks() {
  Machine& m = M();
  detail::poll_begin(m);
  m.clock_read = true;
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
  m.clock_read = true;  // after its own wait: the next wait is the program's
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
