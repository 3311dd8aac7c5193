// The keyboard BIOS: the key buffer and the queue behind it.
#include "platform/internal/machine.h"
#include "platform/pc.h"

namespace pc {
namespace detail {
namespace {

// Moves keys over oldest first until the buffer is full. It runs after each push and each read, so
// pending holds keys only while the buffer is full: with 15 buffered and 2 pending, one read
// leaves 15 and 1.
void refill_keys(Machine& m) {
  while (m.keys.size() < KEY_BUFFER_SIZE && !m.pending.empty()) {
    m.keys.push_back(m.pending.front());
    m.pending.pop_front();
  }
}

}  // namespace

void push_key(Machine& m, uint16_t code) {
  // Even with room in the buffer a key goes through pending, so it cannot overtake older ones.
  m.pending.push_back(code);
  refill_keys(m);
  touch(m);
}

}  // namespace detail

using detail::M;
using detail::Machine;

bool keyboard_peek(uint16_t& code) {
  Machine& m = M();
  detail::poll_begin(m);
  if (m.keys.empty() && detail::idle(m)) {
    detail::idle_wait(m, detail::wake_at_us(m, m.be->now_us()), WaitReason::INPUT);
  }
  const bool any = !m.keys.empty();
  if (any) code = m.keys.front();
  detail::poll_end(m);
  return any;
}

uint16_t keyboard_read() {
  Machine& m = M();
  detail::poll_begin(m);
  // A wait may end at a tick with no key, hence the loop.
  while (m.keys.empty()) {
    if (!detail::release_held_button(m)) {
      detail::idle_wait(m, detail::wake_at_us(m, m.be->now_us()), WaitReason::INPUT);
    }
  }
  const uint16_t code = m.keys.front();
  m.keys.pop_front();
  detail::refill_keys(m);
  detail::touch(m);
  detail::poll_end(m);
  return code;
}

}  // namespace pc
