// Reference for the missing-interface figure: a process that makes the same
// 4095 x (1 + 4095) status reads as the driver's reset with nothing at the
// ports, each through a call the compiler cannot see through, then says so
// and ends with 255.
#include <cstdint>
#include <cstdio>

namespace {

volatile uint8_t floating_bus = 0xFF;

__attribute__((noinline)) uint8_t read_port(uint16_t) { return floating_bus; }

uint8_t (*volatile port_in)(uint16_t) = read_port;

int16_t wait_for_byte() {
  for (int i = 0; i < 4095; ++i) {
    if ((port_in(0x331) & 0x80) == 0) return port_in(0x330);
  }
  return -1;
}

int16_t wait_ready() {
  for (int i = 0; i < 4095; ++i) {
    if ((port_in(0x331) & 0x40) == 0) return 0;
    (void)wait_for_byte();
  }
  return -1;
}

}  // namespace

int main() {
  if (wait_ready() != 0) {
    std::fputs("\nA Roland MPU-401 or compatible MIDI interface\n is required to run this program.\n", stdout);
    return 255;
  }
  return 0;
}
