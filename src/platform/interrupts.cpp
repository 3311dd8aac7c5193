// The interrupt vectors and the calls through them.
#include <algorithm>
#include <iterator>

#include "platform/internal/dos_services.h"
#include "platform/internal/machine.h"
#include "platform/pc.h"

namespace pc {

void iret(Regs&) {}

namespace detail {

// The touch comes before the scope raises interrupt_depth: touch stamps program_active_at only at
// depth 0, so a by_program call made outside any interrupt counts as the program's doing, while
// what the routine itself touches does not.
void call_interrupt(Machine& m, uint8_t number, bool by_program) {
  touch(m, by_program);
  InterruptScope scope(m);
  Regs regs;
  m.vectors[number](regs);
}

uint8_t raise_critical_error(uint16_t di, uint16_t ax) {
  Machine& m = M();
  // iret leaves the registers alone, so calling it would return the low byte of ax as if it were
  // an action.
  if (m.vectors[INT_CRITICAL_ERROR] == iret) return 3;
  Regs regs;
  regs.ax = ax;
  regs.di = di;
  touch(m);
  m.vectors[INT_CRITICAL_ERROR](regs);
  touch(m);
  return uint8_t(regs.ax & 0xFF);
}

}  // namespace detail

InterruptHandler dos_get_vector(uint8_t number) { return detail::M().vectors[number]; }

void dos_set_vector(uint8_t number, InterruptHandler handler) {
  detail::Machine& m = detail::M();
  detail::non_poll_entry(m);
  // Storing iret for null lets call_interrupt call through a vector without a check.
  m.vectors[number] = handler != nullptr ? handler : iret;
  if (number == INT_TIMER_TICK) {  // a new routine has a rhythm of its own
    m.tick_drawn_at = 0;
    std::fill(std::begin(m.tick_draw_gaps), std::end(m.tick_draw_gaps), 0);
  }
}

}  // namespace pc
