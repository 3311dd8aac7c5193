// A seeded random source for the tests that feed random input: the same seed
// gives the same stream on every machine.
#pragma once

#include <cstdint>
#include <random>

class Rng {
 public:
  explicit Rng(uint32_t seed) : rng_(seed) {}
  // A number from 0 to n - 1.
  uint32_t below(uint32_t n) { return static_cast<uint32_t>(rng_() % n); }
  // True once in n times on average.
  bool one_in(uint32_t n) { return below(n) == 0; }

 private:
  std::mt19937 rng_;
};
