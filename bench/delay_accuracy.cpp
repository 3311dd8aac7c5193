// How exactly delay_hundredths ends on the real clock: for delays of 1, 10
// and 100 hundredths, how long after the hundredth it waits for has begun
// it returns (median and 99th percentile of the error, in microseconds; an
// early return counts as much as a late one), beside the
// same figures for the system's own absolute sleep to the same moments.
//
//   bench_delay_accuracy [SAMPLES_OF_ONE]
//
// Prints one line per kind and length: "delay 10 MEDIAN P99" and
// "sleep 10 MEDIAN P99". The DOS clock counts hundredths from a whole
// second of the machine clock, so a hundredth begins at every multiple of
// 10 000 us of pc::now_us().
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/machine.h"
#include "platform/terminal/terminal.h"
#include "tui/dos.h"

namespace {

constexpr int64_t HUNDREDTH_US = 10'000;

double percentile(std::vector<int64_t> v, double p) {
  std::sort(v.begin(), v.end());
  const size_t i = static_cast<size_t>(p / 100.0 * static_cast<double>(v.size() - 1) + 0.5);
  return static_cast<double>(v[std::min(i, v.size() - 1)]);
}

// The machine clock (the same monotonic clock the DOS time is made from).
int64_t now() { return static_cast<int64_t>(pc::now_us()); }

// Lateness of delay_hundredths(count): it is called just after a hundredth
// began, so the one it waits for begins count hundredths after that one.
int64_t delay_sample(uint16_t count) {
  delay_hundredths(1);  // start just after the beginning of a hundredth
  const int64_t start = now();
  delay_hundredths(count);
  const int64_t end = now();
  const int64_t due = (start / HUNDREDTH_US + count) * HUNDREDTH_US;
  return end - due;
}

// The same for an absolute sleep until the moment the hundredth begins.
int64_t sleep_sample(uint16_t count) {
  delay_hundredths(1);
  const int64_t start = now();
  const int64_t due = (start / HUNDREDTH_US + count) * HUNDREDTH_US;
  // pc::now_us() is CLOCK_MONOTONIC less an origin: find the origin.
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const int64_t mono_us = static_cast<int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
  const int64_t origin = mono_us - now();
  const int64_t wake = origin + due;
  timespec until{};
  until.tv_sec = wake / 1'000'000;
  until.tv_nsec = (wake % 1'000'000) * 1000;
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) != 0) {
  }
  return now() - due;
}

}  // namespace

int main(int argc, char** argv) {
  const int ones = argc > 1 ? std::atoi(argv[1]) : 200;
  pc::terminal::install();
  const struct {
    uint16_t count;
    int samples;
  } lengths[] = {{1, ones}, {10, ones / 2}, {100, ones / 16}};
  for (const auto& l : lengths) {
    std::vector<int64_t> delay, sleep;  // errors either way: early counts as much as late
    for (int i = 0; i < l.samples; ++i) {
      delay.push_back(std::llabs(delay_sample(l.count)));
      sleep.push_back(std::llabs(sleep_sample(l.count)));
    }
    std::printf("delay %u %.0f %.0f\n", l.count, percentile(delay, 50), percentile(delay, 99));
    std::printf("sleep %u %.0f %.0f\n", l.count, percentile(sleep, 50), percentile(sleep, 99));
  }
  return 0;
}
