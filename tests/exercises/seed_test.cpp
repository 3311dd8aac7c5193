// A fixed seed: the same answers bring the same questions, whatever the time
// of day the run starts at; another seed brings others.
#include <gtest/gtest.h>

#include <string>

#include "exercises/session.h"

namespace {

using namespace session;

struct Start {
  int minutes, hundredths;
};

// Every MIDI message of a run of four right answers, with its time.
std::string capture(void (*exercise)(), Kind kind, bool fixed, uint32_t seed, Start start,
                    uint32_t* seed_used = nullptr) {
  pc::headless::Options options;
  options.minutes = start.minutes;
  options.hundredths = start.hundredths;
  Session m(options);
  User user(m, kind);
  user.then({Act::RIGHT_KEYS, Act::RIGHT_KEYS, Act::RIGHT_KEYS, Act::RIGHT_KEYS, Act::ESC,
             Act::ANY_KEY});
  session::run(m, user, [&] { if (fixed) exercise_fix_seed(seed); }, exercise);
  if (seed_used != nullptr) *seed_used = exercise_seed();
  std::string text;
  for (const pc::MidiMessage& msg : m.midi()) {
    text += std::to_string(msg.time_us) + ":";
    for (int i = 0; i < msg.size; ++i) text += " " + std::to_string(msg.bytes[i]);
    text += "\n";
  }
  return text;
}

struct SeedCase {
  const char* name;
  void (*exercise)();
  Kind kind;
};

const SeedCase SEED_CASES[] = {
    {"melodic", run_melodic_intervals, Kind::MELODIC},
    {"harmonic", run_harmonic_intervals, Kind::HARMONIC},
};

constexpr Start EARLY{17, 23}, LATE{41, 89};

TEST(Seed, TheSameSeedAsksTheSameQuestionsAtAnyTimeOfDay) {
  for (const SeedCase& c : SEED_CASES) {
    SCOPED_TRACE(c.name);
    uint32_t used = 0;
    const std::string first = capture(c.exercise, c.kind, true, 1234, EARLY, &used);
    EXPECT_EQ(used, 1234u);
    EXPECT_EQ(capture(c.exercise, c.kind, true, 1234, LATE), first);
    EXPECT_NE(capture(c.exercise, c.kind, true, 1235, EARLY), first);
  }
}

TEST(Seed, WithoutOneTheTimeOfDaySeedsEachRun) {
  for (const SeedCase& c : SEED_CASES) {
    SCOPED_TRACE(c.name);
    uint32_t used = 0;
    const std::string early = capture(c.exercise, c.kind, false, 0, EARLY, &used);
    // The seed is the hundredths times the minutes of the time of day.
    EXPECT_EQ(used, 23u * 17u);
    EXPECT_EQ(capture(c.exercise, c.kind, true, 23 * 17, LATE), early);
    EXPECT_NE(capture(c.exercise, c.kind, false, 0, LATE), early);
  }
}

}  // namespace
