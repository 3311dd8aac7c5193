// Note-on to sink: the time from the driver's midi_message call to the
// sink behind the emulated interface holding the message, on the machine
// the program runs on (ports, interface, sink). Prints the median and the
// 99th percentile in microseconds, then the same for the reference: the
// sink called directly with the clock read around it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "midi/mpu.h"
#include "platform/headless/headless.h"
#include "platform/machine.h"
#include "platform/mpu401/mpu401.h"
#include "platform/pc.h"

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point received;

class StampingSink final : public pc::MidiSink {
 public:
  std::string name() const override { return "the latency probe"; }
  void send(const pc::MidiMessage&) override { received = Clock::now(); }
};

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void print(const char* name, std::vector<double>& v) {
  std::sort(v.begin(), v.end());
  std::printf("%s %.3f %.3f\n", name, v[v.size() / 2], v[v.size() * 99 / 100]);
}

}  // namespace

int main() {
  constexpr int ROUNDS = 20000;
  std::vector<double> through, direct;
  pc::headless::Session machine(pc::headless::Options{.midi = pc::headless::Options::Midi::NONE_ATTACHED});
  machine.run([&] {
    pc::attach_port_device(pc::make_mpu401(std::make_unique<StampingSink>()));
    mpu_command(MPU_CMD_RESET);
    for (int i = 0; i < ROUNDS; ++i) {
      const auto start = Clock::now();
      midi_message(i % 2 ? note_off_status : note_on_status, int16_t(53 + i % 25), 127);
      through.push_back(micros(received - start));
    }
    pc::exit(0);
  });
  StampingSink sink;
  pc::MidiMessage message{0, 3, {0x90, 60, 127}};
  for (int i = 0; i < ROUNDS; ++i) {
    const auto start = Clock::now();
    sink.send(message);
    direct.push_back(micros(received - start));
  }
  print("interface", through);
  print("direct", direct);
}
