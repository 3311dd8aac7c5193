// The I/O ports and the device at 0x330/0x331.
#include "platform/internal/machine.h"
#include "platform/machine.h"
#include "platform/pc.h"

namespace pc {
namespace detail {

void advance_device(Machine& m) {
  if (!m.device) return;
  const uint64_t now = m.be->now_us();
  // Polls that read the same clock value advance the device once.
  if (now == m.last_advance) return;
  m.last_advance = now;
  m.device->advance(now);
}

void shutdown_device(Machine& m) {
  if (m.device && !m.device_shut) {
    // Set before the call, so shutdown runs at most once per attached device, even if it leads
    // back here.
    m.device_shut = true;
    m.device->shutdown();
  }
}

}  // namespace detail

using detail::M;
using detail::Machine;

void attach_port_device(std::unique_ptr<PortDevice> device) {
  Machine& m = M();
  m.device = std::move(device);
  m.device_shut = false;
  // No real clock reading equals this, so the first advance_device after attaching reaches the new
  // device.
  m.last_advance = UINT64_MAX;
}

PortDevice* port_device() { return M().device.get(); }

uint8_t port_in(uint16_t port) {
  Machine& m = M();
  detail::check_terminate(m);
  // Reads as an empty bus, all bits set.
  if (!m.device || (port != 0x330 && port != 0x331)) return 0xFF;
  return m.device->in(port);
}

void port_out(uint16_t port, uint8_t value) {
  Machine& m = M();
  detail::non_poll_entry(m);
  // The watcher sees writes to every port, before the device and even without one.
  if (m.config.port_watch) m.config.port_watch(port, value);
  if (m.device && (port == 0x330 || port == 0x331)) m.device->out(port, value);
}

}  // namespace pc
