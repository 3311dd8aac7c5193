// libFuzzer: the terminal input decoder. The first byte chooses how the rest
// is cut into reads and when the escape time-out passes; every event must
// be well-formed, what is held back bounded, and nothing held at the end.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/pc.h"
#include "platform/terminal/input_decoder.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

void check_events(const std::vector<pc::InputEvent>& events, size_t& from, uint16_t& held) {
  for (; from < events.size(); ++from) {
    const pc::InputEvent& e = events[from];
    if (e.kind == pc::InputEvent::KEY) {
      check(e.code != 0);
    } else if (e.kind == pc::InputEvent::MOUSE) {
      uint16_t want = held;
      switch (e.mask) {
        case pc::MOUSE_MOVED: break;
        case pc::MOUSE_LEFT_DOWN: want |= 1; break;
        case pc::MOUSE_LEFT_UP: want &= uint16_t(~1u); break;
        case pc::MOUSE_RIGHT_DOWN: want |= 2; break;
        case pc::MOUSE_RIGHT_UP: want &= uint16_t(~2u); break;
        default: check(false);
      }
      check(e.buttons == want);
      held = e.buttons;
    } else {
      check(e.kind == pc::InputEvent::CTRL_BREAK);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t shape = data[0];
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  pc::terminal::InputDecoder d;
  std::vector<pc::InputEvent> out;
  uint64_t t = 0;
  uint16_t held = 0;
  size_t checked = 0, at = 0;
  const size_t piece = 1 + (shape & 0x0F);
  while (at < bytes.size()) {
    const size_t n = piece < bytes.size() - at ? piece : bytes.size() - at;
    d.feed(bytes.substr(at, n), t, out);
    at += n;
    check(d.pending_bytes() <= 8192);
    t += (shape & 0x10) ? pc::terminal::ESC_TIMEOUT_US + 1 : 100;
    d.expire(t, out);
    check_events(out, checked, held);
    check(d.buttons() == held);
  }
  d.expire(t + pc::terminal::ESC_TIMEOUT_US, out);
  check_events(out, checked, held);
  check(d.pending_bytes() == 0);
  check(out.size() <= bytes.size());
  return 0;
}
