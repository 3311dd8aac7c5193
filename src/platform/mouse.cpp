// The mouse driver: position and buttons from the backend's mouse events,
// the event handler, and a button change held until the program has
// reacted to the one before.
#include "platform/internal/machine.h"
#include "platform/pc.h"

namespace pc {
namespace detail {
namespace {

uint16_t cell_x(const Machine& m, uint16_t column) { return uint16_t(column * (m.columns == 80 ? 8 : 16)); }

bool button_change(const InputEvent& e) { return (e.mask & ~MOUSE_MOVED) != 0; }

}  // namespace

void deliver_mouse(Machine& m) {
  while (!m.mouse_events.empty()) {
    const InputEvent e = m.mouse_events.front();
    if (button_change(e) && m.button_hold) break;
    m.mouse_events.pop_front();
    m.x = cell_x(m, e.column);
    m.y = uint16_t(e.row * 8);
    m.buttons = e.buttons;
    touch(m);
    const uint16_t mask = e.mask & m.handler_mask;
    if (m.handler != nullptr && mask != 0) {
      InterruptScope scope(m);
      m.handler(mask, m.buttons, m.x, m.y);
    }
    if (button_change(e)) {
      m.button_hold = true;
      m.polls_since_change = 0;
      break;
    }
  }
}

bool release_held_button(Machine& m) {
  if (!m.button_hold) return false;
  m.button_hold = false;
  if (m.mouse_events.empty() || m.interrupt_depth > 0) return false;
  const uint64_t before = m.activity;
  deliver_mouse(m);
  return m.activity != before;
}

void release_buttons(Machine& m) {
  if (!m.mouse) return;
  // Where the pointer is and what is down once the queued events are in.
  InputEvent e;
  e.kind = InputEvent::MOUSE;
  if (m.mouse_events.empty()) {
    e.buttons = m.buttons;
    e.row = uint16_t(m.y / 8);
    e.column = uint16_t(m.x / (m.columns == 80 ? 8 : 16));
  } else {
    e = m.mouse_events.back();
  }
  const struct {
    uint16_t bit, mask;
  } releases[] = {{1, MOUSE_LEFT_UP}, {2, MOUSE_RIGHT_UP}};
  for (const auto& r : releases) {
    if ((e.buttons & r.bit) == 0) continue;
    e.buttons = uint16_t(e.buttons & ~r.bit);
    e.mask = r.mask;
    m.mouse_events.push_back(e);
  }
}

// AX = function.
void mouse_entry(Regs& regs) {
  switch (regs.ax) {
    case 0x00: regs.ax = mouse_reset(); regs.bx = 2; break;
    case 0x01: mouse_show(); break;
    case 0x02: mouse_hide(); break;
    case 0x03: mouse_get_status(regs.bx, regs.cx, regs.dx); break;
    case 0x04: mouse_set_position(regs.cx, regs.dx); break;
    default: break;
  }
}

}  // namespace detail

using detail::M;
using detail::Machine;

uint16_t mouse_reset() {
  Machine& m = M();
  detail::non_poll_entry(m);
  if (!m.mouse) return 0;
  m.pointer_level = -1;
  m.handler = nullptr;
  m.handler_mask = 0;
  m.x = 320;
  m.y = 100;
  return 0xFFFF;
}

// Show and hide change nothing the program sees: no pointer is drawn into
// video memory (the backend shows the pointer).
void mouse_show() {
  Machine& m = M();
  detail::check_terminate(m);
  if (m.mouse && m.pointer_level < 0) ++m.pointer_level;
}

void mouse_hide() {
  Machine& m = M();
  detail::check_terminate(m);
  if (m.mouse) --m.pointer_level;
}

void mouse_get_status(uint16_t& buttons, uint16_t& x, uint16_t& y) {
  Machine& m = M();
  detail::poll_begin(m);
  if (detail::idle(m)) detail::idle_wait(m, detail::wake_at_us(m, m.be->now_us()), WaitReason::INPUT);
  detail::poll_end(m);
  if (!m.mouse) {
    buttons = x = y = 0;
    return;
  }
  buttons = m.buttons;
  x = m.x;
  y = m.y;
}

void mouse_set_position(uint16_t x, uint16_t y) {
  Machine& m = M();
  detail::non_poll_entry(m);
  if (!m.mouse) return;
  const uint16_t max_x = 639, max_y = 199;
  m.x = x > max_x ? max_x : x;
  m.y = y > max_y ? max_y : y;
}

void mouse_set_handler(uint16_t mask, MouseEventHandler handler) {
  Machine& m = M();
  detail::non_poll_entry(m);
  if (!m.mouse) return;
  m.handler_mask = mask;
  m.handler = handler;
}

}  // namespace pc
